// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "histogram.h"

#include <QElapsedTimer>

#include <utility>
#include <vector>

// What the chunks received over a stretch of the console cost.
struct ChunkWindow
{
    double medianChunkUs = 0;    // time inside one read notification, the median
    double medianChunkCpuUs = 0; // the thread's CPU time in it, the median of a sample
    double chunkUs = 0;          // the same, on average
    double wallChunkUs = 0;      // wall clock per chunk, the loop's other work included
    double cpuChunkUs = 0;       // the window thread's CPU time per chunk, all its work included
    double chunkBytes = 0;
    double maxChunkUs = 0;

    double nsPerByte() const { return chunkBytes > 0 ? chunkUs * 1000 / chunkBytes : 0; }
};

// Per-chunk figures of one run, by where in the console each chunk starts. They are kept per
// thousandth of the run (at most a megabyte, at least a few chunks), so that a gigabyte run
// needs a few kilobytes of counters instead of a record per chunk; chunks that start in one
// of the given windows also have their times kept one by one, for medians.
class ChunkRecorder
{
public:
    // windows: the stretches [from, to) of console offsets that window() is later asked for.
    ChunkRecorder(qint64 total, std::vector<std::pair<qint64, qint64>> windows);

    void start() { m_clock.start(); }
    qint64 now() const { return m_clock.nsecsElapsed(); }

    // A chunk of `bytes` was stored at `offset`. The next notification() is the read
    // notification that delivered it, and its time goes to the first chunk it delivered.
    void chunk(qint64 offset, qint64 bytes);
    void notification(qint64 ns, qint64 cpuNs);
    // The last chunk arrived at doneNs on the clock, with the thread's CPU time at doneCpuNs.
    void finish(qint64 doneNs, qint64 doneCpuNs);

    qint64 chunks() const { return m_chunks; }
    ChunkWindow window(qint64 from, qint64 to) const;

private:
    struct Bucket
    {
        qint64 firstArrivalNs = -1;    // wall clock of the first chunk that starts in it
        qint64 firstArrivalCpuNs = -1; // the window's thread CPU time at that moment
        qint64 receiveNs = 0;          // time inside the read notifications of its chunks
        qint64 maxReceiveNs = 0;
        qint64 chunks = 0;
        qint64 bytes = 0;
    };

    Bucket &bucket(qint64 offset);
    // Wall clock and thread CPU time when the first chunk at or after the bucket arrived.
    std::pair<qint64, qint64> arrival(std::size_t index) const;

    qint64 m_bucketBytes;
    std::vector<Bucket> m_buckets;
    std::vector<std::pair<qint64, qint64>> m_windows;
    std::vector<Histogram> m_histograms;
    std::vector<Histogram> m_cpuHistograms;
    QElapsedTimer m_clock;
    qint64 m_pendingOffset = -1;
    qint64 m_pendingBytes = 0;
    qint64 m_chunks = 0;
    qint64 m_doneNs = -1;
    qint64 m_doneCpuNs = -1;
};
