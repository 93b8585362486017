// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPlainTextEdit>
#include <QSerialPort>

#include <functional>

// The yardstick: what a straightforward console does with QPlainTextEdit, reading its own
// QSerialPort. Every chunk is inserted at the end and the end is brought into view.
class PlainTextConsole : public QPlainTextEdit
{
public:
    PlainTextConsole();

    bool open(const QString &path);
    qint64 received() const { return m_received; }
    // Called with the offset and size of every chunk once it is shown.
    void setChunkHook(std::function<void(qint64, qint64)> hook) { m_onChunk = std::move(hook); }

private:
    void onReadyRead();

    QSerialPort m_port;
    qint64 m_received = 0;
    std::function<void(qint64, qint64)> m_onChunk;
};
