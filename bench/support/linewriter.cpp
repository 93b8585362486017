// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "linewriter.h"

#include "feeder.h"
#include "pseudoterminal.h"

#include <QThread>

LineWriter::LineWriter(bool sameThread, QByteArray pattern, qint64 total)
{
    m_pty = new PseudoTerminal;
    m_feeder = new Feeder(m_pty, std::move(pattern), total);
    if (!sameThread) {
        m_thread = std::make_unique<QThread>();
        m_thread->start();
        m_pty->moveToThread(m_thread.get());
        m_feeder->moveToThread(m_thread.get());
    }
    // Opened in its own thread: its socket notifiers belong there.
    QMetaObject::invokeMethod(
        m_pty, [this] { m_open = m_pty->open(&m_error); },
        m_thread ? Qt::BlockingQueuedConnection : Qt::DirectConnection);
}

LineWriter::~LineWriter()
{
    if (m_thread) {
        // Deleted in their thread, which runs the deferred deletions as it finishes.
        m_feeder->deleteLater();
        m_pty->deleteLater();
        m_thread->quit();
        m_thread->wait();
    } else {
        delete m_feeder;
        delete m_pty;
    }
}

QString LineWriter::slavePath() const
{
    return m_pty->slavePath();
}

const QObject *LineWriter::object() const
{
    return m_pty;
}

void LineWriter::start()
{
    QMetaObject::invokeMethod(m_feeder, &Feeder::start, Qt::QueuedConnection);
}
