// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "paceclock.h"

// The clock starts here, so nowMs() counts from construction, and each timeout is passed on as
// frameEnded().
PaceClock::PaceClock(QObject *parent) : QObject(parent)
{
    m_since.start();
    m_frames.setTimerType(Qt::PreciseTimer);
    connect(&m_frames, &QTimer::timeout, this, &PaceClock::frameEnded);
}

qint64 PaceClock::nowMs() const
{
    return m_since.elapsed();
}

void PaceClock::startFrames(int intervalMs)
{
    // Starting a QTimer that is already running restarts it, so a second call begins a fresh
    // interval.
    m_frames.start(intervalMs);
}

void PaceClock::stopFrames()
{
    m_frames.stop();
}

bool PaceClock::framesRunning() const
{
    return m_frames.isActive();
}
