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

} // namespace EventBarrier
