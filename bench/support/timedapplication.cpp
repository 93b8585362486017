// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "timedapplication.h"

#include "resources.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QThread>

// Measures how long the event loop spends on each kind of work by wrapping Qt's event dispatch. An
// outermost event on the application's thread is classified, timed and added to its kind's totals,
// and the receive hook hears of serial reads. The depth counter keeps events dispatched inside
// another from being counted twice. The cast in here needs the process's application object to be
// a TimedApplication.
TimedApplication *TimedApplication::instance()
{
    return static_cast<TimedApplication *>(QCoreApplication::instance());
}

bool TimedApplication::notify(QObject *receiver, QEvent *event)
{
    // The line writer's thread dispatches through here too; only the window's is timed.
    if (QThread::currentThread() != thread())
        return QApplication::notify(receiver, event);
    // Unrecorded events raise the depth too, so recording switched on inside one starts with the
    // next outermost event.
    if (m_depth > 0 || !m_recording)
        return nested(receiver, event);
    const Work work = classify(receiver, event);
    // The counter moves only for receive events, so the 1st, 5th, 9th and so on are sampled.
    const bool sampleCpu = work == Work::Receive && m_receives++ % CpuSampleEvery == 0;
    const qint64 cpuBefore = sampleCpu ? Resources::threadCpuNs() : 0;
    QElapsedTimer timer;
    timer.start();
    const bool result = nested(receiver, event);
    const qint64 ns = timer.nsecsElapsed();
    // Both CPU clock reads lie outside the wall-clock interval and do not lengthen it.
    const qint64 cpuNs = sampleCpu ? Resources::threadCpuNs() - cpuBefore : -1;
    m_ns[int(work)] += ns;
    ++m_events[int(work)];
    if (work == Work::Receive && m_onReceive)
        m_onReceive(ns, cpuNs);
    return result;
}

bool TimedApplication::nested(QObject *receiver, QEvent *event)
{
    struct Depth
    {
        int &depth;
        explicit Depth(int &d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(m_depth);
    return QApplication::notify(receiver, event);
}

TimedApplication::Work TimedApplication::classify(QObject *receiver, QEvent *event) const
{
    switch (event->type()) {
    case QEvent::SockAct:
        // The writer is tested first, so its notifiers count as writing even when it is a serial
        // port.
        if (receiver->parent() == m_writer)
            return Work::Write;
        if (qobject_cast<QSerialPort *>(receiver->parent()))
            return Work::Receive;
        return Work::Other;
    case QEvent::Timer:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::Paint:
        return Work::Display;
    default:
        return Work::Other;
    }
}
