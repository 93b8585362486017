// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QApplication>

#include <functional>

// Times every event the application dispatches, sorted by what it is. A received chunk is one
// read notification of the serial port: QSerialPort reads what the line holds and emits
// readyRead, and the whole receive path (link, buffer, view's row index, scanner) runs
// inside it. The display work (the view's coalescing timer, scroll bar, paint) runs in timer
// and update events of its own. Only outermost events are timed, each once, and only those
// of the application's own thread.
class TimedApplication : public QApplication
{
public:
    // Where the time of the event loop goes.
    enum class Work
    {
        Receive,
        Write,
        Display,
        Other,
    };
    static constexpr int WorkCount = int(Work::Other) + 1;

    using QApplication::QApplication;

    static TimedApplication *instance();

    bool notify(QObject *receiver, QEvent *event) override;

    // The object whose socket notifiers write the line; its events count as Work::Write.
    void setWriter(const QObject *writer) { m_writer = writer; }
    void setRecording(bool on) { m_recording = on; }
    // Called after each read notification of the serial port with its duration and, for
    // every few, the CPU time the thread spent in it (-1 for the others).
    void setReceiveHook(std::function<void(qint64, qint64)> hook) { m_onReceive = std::move(hook); }
    qint64 nanoseconds(Work work) const { return m_ns[int(work)]; }
    qint64 events(Work work) const { return m_events[int(work)]; }

private:
    bool nested(QObject *receiver, QEvent *event);
    Work classify(QObject *receiver, QEvent *event) const;

    // Every few chunks the thread's CPU time is read as well. The call costs about as much as
    // a tenth of a chunk here, too much for every chunk.
    static constexpr qint64 CpuSampleEvery = 4;

    int m_depth = 0;
    bool m_recording = false;
    const QObject *m_writer = nullptr;
    qint64 m_receives = 0;
    std::function<void(qint64, qint64)> m_onReceive;
    qint64 m_ns[WorkCount] = {};
    qint64 m_events[WorkCount] = {};
};
