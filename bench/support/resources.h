// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QtGlobal>

#include <sys/resource.h>

// What the process and the machine have used and have left, read from /proc and the kernel's
// clocks. Memory in MiB, -1 when it cannot be read.
namespace Resources {

double residentMiB();
// The highest resident size the process has had.
double peakResidentMiB();
double availableMiB();

// The machine's one-minute load average: the figures are wall-clock figures, and other
// programs on a shared machine take their share of the cores.
QString loadAverage();

// User and system time of the process (RUSAGE_SELF) or the calling thread (RUSAGE_THREAD).
double cpuSeconds(int who = RUSAGE_SELF);

// User and system time of another process, all its threads, from /proc; -1 when there is
// no such process (any more).
double processCpuSeconds(qint64 pid);

// A child of this process running the program of that name (as /proc/PID/stat gives it, at
// most 15 characters), 0 when there is none: an X server the benchmark started.
qint64 childPid(const char *name);

// CPU time of the calling thread: unlike the wall clock it does not count the time the
// scheduler gives to other programs on a busy machine.
qint64 threadCpuNs();

} // namespace Resources
