// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QTimer;

// Proofs that something did not happen, without a fixed wait: instead of waiting some time
// and finding nothing, a test waits for an event that comes only after the one it rules out
// would have come.
namespace EventBarrier {

// Returns once every call queued to the event loop before it (QTimer::singleShot(0, ...),
// queued connections, deleteLater()) has run: its own queued call goes to the back of the
// queue, so when it runs the ones before it have run too. The loop goes round a few more
// times, so that a descriptor that was ready meanwhile has been read as well. False when the
// loop did not get to it within five seconds.
bool queuedCallsRan();

// Returns once `timer` has fired `ticks` more times: whatever its timeout does has been done
// that often. False when that took longer than `timeoutMs`.
bool timerTicked(QTimer *timer, int ticks, int timeoutMs = 10000);

// Returns once every timer of this thread that falls due within `ms` from now has fired, and
// what it queued has run: a timer of its own, started now for `ms`, has fired. Qt fires a
// thread's timers in the order they fall due, so a load that delays everything keeps that
// order; a test that rules out a timeout (or a settle time) waits for a longer span than it.
// Qt's default coarse timers may fall due up to 5 % of their interval late: leave more room
// than that. False when it took over ten seconds longer than `ms`.
bool timersDueWithin(int ms);

} // namespace EventBarrier
