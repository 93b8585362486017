// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>

// The console's text: every byte received from the controller, appended exactly as it
// arrived. This is the only receive buffer of the program; the reply scanner and the save
// read it, the view only draws it. It grows until the user clears it.
class ConsoleBuffer : public QObject
{
    Q_OBJECT

public:
    explicit ConsoleBuffer(QObject *parent = nullptr);

    qsizetype size() const { return m_bytes.size(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    QByteArrayView bytes() const { return QByteArrayView(m_bytes); }
    const QByteArray &data() const { return m_bytes; }

    void append(QByteArrayView chunk);
    void clear();

signals:
    // Emitted once per append, after the bytes are stored; oldSize is where they start.
    void appended(qsizetype oldSize);
    void cleared();

private:
    void populate(qsizetype end);

    QByteArray m_bytes;
    // Bytes from the start whose pages are known to be resident.
    qsizetype m_populated = 0;
};
