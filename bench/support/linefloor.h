// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QSerialPort>

#include <functional>

// The line alone: a bare QSerialPort that reads and drops everything, so the figures of the
// consoles can be told apart from what the pseudo-terminal itself can carry.
class LineFloor : public QObject
{
public:
    LineFloor();

    bool open(const QString &path);
    qint64 received() const { return m_received; }
    // Called with the offset and size of every chunk read.
    void setChunkHook(std::function<void(qint64, qint64)> hook) { m_onChunk = std::move(hook); }

private:
    void onReadyRead();

    QSerialPort m_port;
    qint64 m_received = 0;
    std::function<void(qint64, qint64)> m_onChunk;
};
