// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// The controller's end of a pseudo-terminal. The tool opens slavePath() as its serial port;
// everything written here arrives at the tool, and everything the tool writes comes out of
// received(). The pair is kept raw (no echo, no line-end translation) so the bytes on the
// line are exactly the bytes each side wrote.
class PseudoTerminal : public QObject
{
    Q_OBJECT

public:
    explicit PseudoTerminal(QObject *parent = nullptr);
    ~PseudoTerminal() override;

    bool open(QString *error = nullptr);
    bool isOpen() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }

    // Queues data for the tool and writes as much as the line takes now; the rest leaves
    // from the event loop as the tool reads, so a slow reader in the same thread (a test)
    // never deadlocks us. Returns false once the line has failed.
    bool write(QByteArrayView data);
    qsizetype pendingBytes() const { return m_outQueue.size() - m_outSent; }
    // Bytes handed to the line that the tool has not read yet. Hanging up discards them.
    qsizetype unreadBytes() const;

    // Reads what the tool has written, waiting up to waitMs for its first bytes without
    // running the event loop: what the tool has handed to the kernel, and nothing it still
    // holds in its own buffers. Emits received() for what it read; false if nothing came.
    bool readWithoutEventLoop(int waitMs);
    // Stops or resumes reading what the tool writes. Stopped, its bytes pile up in the kernel
    // until the line is full and the tool's writes have to wait, as with a controller that has
    // stopped taking bytes.
    void setReading(bool on);
    // Waits up to waitMs, without running the event loop, until the tool's end of the line is
    // ready for all of events (POLLIN: bytes for it to read; POLLOUT: room for it to write).
    bool waitForToolEnd(short events, int waitMs);

    // Closes the controller's end: the tool sees the line hang up, as when a USB adapter
    // is pulled.
    void hangUp();

    // A record of every byte handed to the line, in order, for tests that compare it with what
    // the tool received. Bytes still queued when the line hangs up never reached it and are
    // not recorded. Off by default: the simulator program runs for days.
    void setRecording(bool on) { m_recording = on; }
    const QByteArray &written() const { return m_written; }

signals:
    void received(const QByteArray &data);
    // Everything queued so far has been handed to the line.
    void drained();

private:
    void readAvailable();
    void flush();

    int m_master = -1;
    // Our own descriptor of the slave, held so that the tool closing and reopening its port
    // does not hang up the line on our side.
    int m_slaveKeepAlive = -1;
    QString m_slavePath;
    QSocketNotifier *m_notifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_outQueue;
    qsizetype m_outSent = 0;
    bool m_recording = false;
    QByteArray m_written;
};
