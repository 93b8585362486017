// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "networkaddress.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QIODevice>
#include <QString>
#include <QTimer>

#include <memory>

struct NetworkConnection;

// A serial line behind a network gateway (ser2net), reached through gensio, as a QIODevice
// the link reads and writes as it does a local port. Opening over RFC 2217 sets the line to
// 115200 baud, 8 data bits, no parity, 1 stop bit, no flow control and checks that the server
// took each setting; gensio's telnet layer escapes the byte 0xFF both ways. A raw TCP line
// carries the bytes as they are.
//
// gensio runs in its own thread (GensioLoop); received bytes come to this object's thread
// through queued calls, in order, and wait here until read. Bytes after a silence are
// announced (readyRead) at once; while the talk goes on, at most once a frame (kFrameMs), the
// frame's bytes together, so that a controller talking all day wakes the window no more often
// than a local line does; the gensio thread then reads the socket once a frame too. What waits is
// bounded: once kReadAhead bytes are on their way or waiting unread (the GUI thread busy with a
// flood), gensio stops reading the socket, and TCP holds the server back, until the reader has
// taken half of them. Nothing is dropped. A write is queued whole and goes out as the connection
// takes it. When the server closes or the connection drops, lost() is emitted once, after
// every byte received before it was handed on.
class NetworkPort : public QIODevice
{
    Q_OBJECT

public:
    enum class Failure
    {
        None,
        HostNotFound,    // the name does not resolve
        Refused,         // nothing listens at the port
        TimedOut,        // no connection, or no answer to the settings, within the time-out
        SettingsRefused, // the server did not take the serial settings
        Certificate,     // TLS: the server's certificate does not verify or name the host
        NotTls,          // TLS: what the server answered was not TLS
        Other            // detail() says what gensio said
    };

    // Received bytes that may be on their way to the reader or wait unread before the socket
    // is no longer read.
    static constexpr qsizetype kReadAhead = 1 << 20;
    // Steady talk is handed on in frames this long.
    static constexpr int kFrameMs = 30;

    explicit NetworkPort(QObject *parent = nullptr);
    ~NetworkPort() override;

    // Connects and, for RFC 2217, agrees the serial settings. The caller's event loop runs
    // meanwhile (user input held back until the answer), for at most timeoutMs; on failure
    // failure() and detail() say why.
    bool open(const NetworkAddress &address, int timeoutMs);
    // The same without waiting: opened() or openFailed() follows, from the event loop, at
    // the latest after timeoutMs. Nothing blocks meanwhile; close() gives the attempt up.
    void startOpen(const NetworkAddress &address, int timeoutMs);
    bool isOpening() const { return m_connection && !m_settled; }
    void close() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    qint64 bytesToWrite() const override;
    bool waitForBytesWritten(int msecs) override;

    Failure failure() const { return m_failure; }
    QString detail() const { return m_detail; }

signals:
    void lost(const QString &reason);
    void opened();
    void openFailed();

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    friend struct NetworkConnection;
    void take(const std::shared_ptr<NetworkConnection> &from);
    // Moves what gensio received into m_in; false when nothing was waiting.
    bool pull() const;
    void setFramed(bool framed);
    void readFrame();
    void endFrame();
    void announce();
    void settle(const std::shared_ptr<NetworkConnection> &from, Failure failure,
                const QString &detail);
    void drop(const std::shared_ptr<NetworkConnection> &from, const QString &reason);
    void detach();
    void timeOut();
    // Why the settings were refused when the server never takes up COM port control.
    static QString noComPortControl();

    std::shared_ptr<NetworkConnection> m_connection;
    QTimer *m_openTimer = nullptr;
    int m_timeoutMs = 0;
    mutable QByteArray m_in;
    mutable bool m_unannounced = false; // bytes in m_in no readyRead has told of yet
    QTimer m_frameTimer;
    QElapsedTimer m_lastReady;
    bool m_connected = false;
    bool m_settled = false;
    Failure m_failure = Failure::None;
    QString m_detail;
};
