// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "linefloor.h"

// Empties the port on each readyRead and passes the hook the chunk's size and starting offset,
// taken before the total grows, so the first chunk reports 0.
LineFloor::LineFloor()
{
    connect(&m_port, &QSerialPort::readyRead, this, &LineFloor::onReadyRead);
}

bool LineFloor::open(const QString &path)
{
    m_port.setPortName(path);
    return m_port.open(QIODevice::ReadWrite);
}

void LineFloor::onReadyRead()
{
    const QByteArray chunk = m_port.readAll();
    const qint64 offset = m_received;
    m_received += chunk.size();
    if (m_onChunk)
        m_onChunk(offset, chunk.size());
}
