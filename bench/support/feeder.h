// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QObject>

class PseudoTerminal;

// Writes `total` bytes of a repeated pattern into the controller's end of the line and keeps
// the line full: a new block goes out whenever everything written so far has been taken by
// the kernel, so the reader always finds the line's buffer loaded.
class Feeder : public QObject
{
public:
    Feeder(PseudoTerminal *pty, QByteArray pattern, qint64 total);

    void start() { writeNext(); }

private:
    void writeNext();

    PseudoTerminal *m_pty;
    QByteArray m_pattern;
    qint64 m_total;
    qint64 m_written = 0;
};
