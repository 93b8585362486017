// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// The controller's end of a pseudo-terminal, written from a thread of its own at a steady
// rate: every tick it writes the bytes the rate makes due since the start, so the line carries
// exactly `rate` bytes a second whatever the scheduler does to single ticks. Before the paced
// part it can fill the line as fast as the reader takes it (an hour of traffic in seconds).
//
// The writes are stamped on the monotonic clock with the offset of their last byte, so the
// reader can tell how long each byte took to reach the screen.
class PacedLine
{
public:
    struct Write
    {
        qint64 ns;  // steady clock, when write() returned
        qint64 end; // bytes written so far, this write's included
    };

    explicit PacedLine(QByteArray pattern);
    ~PacedLine();
    PacedLine(const PacedLine &) = delete;
    PacedLine &operator=(const PacedLine &) = delete;

    bool isOpen() const { return m_master >= 0; }
    QString error() const { return m_error; }
    QString slavePath() const { return m_slavePath; }

    // Writes `bytes` as fast as the line takes them and returns; the thread goes on with it.
    void fill(qint64 bytes);
    // Then writes `rate` bytes a second in ticks of tickMs for `seconds`.
    void pace(double rate, int tickMs, double seconds);
    // Waits for the thread to finish what it was given.
    void wait();
    // Waits up to timeoutMs for bytes from the reader's side and reads them away; false when
    // none came (a reader that must be known to be there before the line is written: a
    // gateway opens it only when its client connects).
    bool takeInput(int timeoutMs);

    qint64 written() const { return m_written.load(); }
    // The writes of the paced part, and the CPU time the writing thread used in it.
    std::vector<Write> writes() const;
    qint64 cpuNs() const { return m_cpuNs.load(); }

    // The clock the writes are stamped with.
    static qint64 monotonicNs();

private:
    void writeAll(const char *data, qint64 size);
    void run(qint64 fillBytes, double rate, int tickMs, double seconds);

    int m_master = -1;
    int m_slaveKeepAlive = -1;
    QString m_slavePath;
    QString m_error;
    QByteArray m_pattern;
    qint64 m_patternAt = 0;
    std::thread m_thread;
    std::atomic<qint64> m_written{0};
    std::atomic<qint64> m_cpuNs{0};
    mutable std::mutex m_mutex;
    std::vector<Write> m_writes;
};
