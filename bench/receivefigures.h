// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "support/chunkrecorder.h"
#include "support/paintafterjumps.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// What the console view keeps besides the bytes.
struct ViewMemory
{
    qint64 rows = 0;
    qint64 indexBytes = 0;     // the view's row index
    qint64 bufferCapacity = 0; // what the console buffer has allocated
    qint64 lineTimesBytes = 0; // the receive times of the lines, kept whether shown or not
};

// The figures of one run of bench_receive: measured in the child, printed by the parent.
struct ReceiveFigures
{
    qint64 bytes = 0;
    double seconds = 0;
    double rate = 0; // bytes per second
    double cpu = 0;  // the process's CPU seconds per second
    double cpuRate =
        0; // bytes per CPU second of the window's thread: its rate with a core to itself
    qint64 chunks = 0;

    double baseMiB = 0; // resident before the first byte
    double rssMiB = 0;  // resident after the last
    double peakMiB = 0;
    double rssPerByte = 0; // resident bytes per console byte above the base

    // Shares of the run's wall clock the window's thread spent on each kind of work.
    double shareReceive = 0;
    double shareWrite = 0;
    double shareDisplay = 0;
    double shareOther = 0;
    qint64 displayEvents = 0;

    // Chunks near the start and the end of the console (centred on startAtMb and endAtMb)
    // and all of them.
    ChunkWindow start;
    double startAtMb = 0;
    ChunkWindow end;
    double endAtMb = 0;
    ChunkWindow all;

    std::optional<PaintFigures> paint; // runs with a view
    std::optional<ViewMemory> view;    // runs of the program's console

    // One line of name=value pairs; fromText() takes nothing less and nothing more than
    // toText() gives, and says on stderr what did not match.
    QByteArray toText() const;
    static std::optional<ReceiveFigures> fromText(QByteArrayView text);
};
