// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The time the link's paced reading goes by, and the timer that ends its frames: the steady
// clock and a precise timer, or, in a test, a clock moved on by hand, so that what happens
// within a frame and after it does not depend on how fast the machine runs the test.
class PaceClock : public QObject
{
    Q_OBJECT

public:
    explicit PaceClock(QObject *parent = nullptr);

    // Milliseconds from some fixed point; never goes back.
    virtual qint64 nowMs() const;
    // frameEnded() every intervalMs, until stopFrames().
    virtual void startFrames(int intervalMs);
    virtual void stopFrames();
    virtual bool framesRunning() const;

signals:
    void frameEnded();

private:
    QElapsedTimer m_since;
    QTimer m_frames{this};
};
