// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "eventbarrier.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

namespace EventBarrier {

bool queuedCallsRan()
{
    // Each round posts the next one from inside the previous, so the rounds are separate
    // passes of the event loop, each after the notifiers of the pass before.
    constexpr int Rounds = 3;
    int rounds = 0;
    std::function<void()> round = [&] {
        if (++rounds < Rounds)
            QMetaObject::invokeMethod(qApp, round, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(qApp, round, Qt::QueuedConnection);
    return QTest::qWaitFor([&rounds] { return rounds >= Rounds; }, 5000);
}

bool timerTicked(QTimer *timer, int ticks, int timeoutMs)
{
    if (!timer || !timer->isActive())
        return false;
    QSignalSpy spy(timer, &QTimer::timeout);
    return QTest::qWaitFor([&spy, ticks] { return spy.size() >= ticks; }, timeoutMs);
}

bool timersDueWithin(int ms)
{
    QTimer mark;
    mark.setSingleShot(true);
    mark.setTimerType(Qt::PreciseTimer);
    QSignalSpy fired(&mark, &QTimer::timeout);
    mark.start(ms);
    return QTest::qWaitFor([&fired] { return !fired.isEmpty(); }, ms + 10000) && queuedCallsRan();
}

} // namespace EventBarrier
