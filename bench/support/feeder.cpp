// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "feeder.h"

#include "pseudoterminal.h"

#include <algorithm>

namespace {

// The controller's side hands the line this much at a time; the kernel keeps the rest back
// until the reader catches up, as a real line would.
constexpr qsizetype WriteBlock = 64 * 1024;

} // namespace

Feeder::Feeder(PseudoTerminal *pty, QByteArray pattern, qint64 total)
    : m_pty(pty), m_pattern(std::move(pattern)), m_total(total)
{
    // Queued: drained() comes from inside the terminal's own write loop.
    connect(m_pty, &PseudoTerminal::drained, this, &Feeder::writeNext, Qt::QueuedConnection);
}

void Feeder::writeNext()
{
    if (m_written >= m_total || m_pty->pendingBytes() > 0)
        return;
    const qsizetype at = qsizetype(m_written % m_pattern.size());
    const qsizetype length =
        qsizetype(std::min<qint64>({WriteBlock, m_pattern.size() - at, m_total - m_written}));
    m_written += length;
    m_pty->write(QByteArrayView(m_pattern).sliced(at, length));
}
