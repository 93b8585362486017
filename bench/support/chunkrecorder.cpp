// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "chunkrecorder.h"

#include "resources.h"

#include <algorithm>

namespace {

// Books the time of each read notification under the console offset where its data starts. chunk()
// gathers what one notification stored, notification() then charges the bucket and the matching
// windows and clears the pending state, and window() turns the totals into averages. finish() has
// to come before window() for a stretch that reaches the end of the run, since its times close the
// wall-clock and CPU figures.
constexpr qint64 MaxBucketBytes = 1000 * 1000;
constexpr qint64 MinBucketBytes = 4096;

} // namespace

// The bucket size must be initialised before the buckets that are counted with it. A total of
// 100,000,000 gives 100,000-byte buckets and 1002 of them; a total of 1,000,000 is raised to
// 4096-byte buckets, 246 in all.
ChunkRecorder::ChunkRecorder(qint64 total, std::vector<std::pair<qint64, qint64>> windows)
    : m_bucketBytes(std::clamp(total / 1000, MinBucketBytes, MaxBucketBytes)),
      m_buckets(std::size_t(total / m_bucketBytes + 2)), m_windows(std::move(windows)),
      m_histograms(m_windows.size()), m_cpuHistograms(m_windows.size())
{
}

void ChunkRecorder::chunk(qint64 offset, qint64 bytes)
{
    if (m_pendingOffset < 0)
        m_pendingOffset = offset;
    m_pendingBytes += bytes;
    ++m_chunks;
}

void ChunkRecorder::notification(qint64 ns, qint64 cpuNs)
{
    if (m_pendingOffset < 0)
        return; // a read that delivered nothing (the hang-up check's poll, say)
    Bucket &b = bucket(m_pendingOffset);
    if (b.firstArrivalNs < 0) {
        // Taken back by the notification's own duration, to the moment it began.
        b.firstArrivalNs = now() - ns;
        b.firstArrivalCpuNs = Resources::threadCpuNs();
    }
    b.receiveNs += ns;
    b.maxReceiveNs = std::max(b.maxReceiveNs, ns);
    ++b.chunks;
    b.bytes += m_pendingBytes;
    for (std::size_t w = 0; w < m_windows.size(); ++w)
        if (m_pendingOffset >= m_windows[w].first && m_pendingOffset < m_windows[w].second) {
            m_histograms[w].add(ns);
            // A negative cpuNs means no CPU time was measured for this notification.
            if (cpuNs >= 0)
                m_cpuHistograms[w].add(cpuNs);
        }
    m_pendingOffset = -1;
    m_pendingBytes = 0;
}

void ChunkRecorder::finish(qint64 doneNs, qint64 doneCpuNs)
{
    m_doneNs = doneNs;
    m_doneCpuNs = doneCpuNs;
}

ChunkWindow ChunkRecorder::window(qint64 from, qint64 to) const
{
    ChunkWindow w;
    // Medians exist only for a stretch given to the constructor with exactly these bounds; for
    // others they stay 0.
    for (std::size_t i = 0; i < m_windows.size(); ++i)
        if (m_windows[i] == std::make_pair(from, to)) {
            w.medianChunkUs = m_histograms[i].medianUs();
            w.medianChunkCpuUs = m_cpuHistograms[i].medianUs();
        }
    const std::size_t first = std::size_t(from / m_bucketBytes);
    // Rounded up and exclusive: with 100,000-byte buckets, a `to` of 250,000 gives 3, so buckets 0
    // to 2 count in full.
    const std::size_t last =
        std::min(m_buckets.size(), std::size_t((to + m_bucketBytes - 1) / m_bucketBytes));
    qint64 ns = 0;
    qint64 chunks = 0;
    qint64 bytes = 0;
    qint64 maxNs = 0;
    for (std::size_t i = first; i < last; ++i) {
        ns += m_buckets[i].receiveNs;
        chunks += m_buckets[i].chunks;
        bytes += m_buckets[i].bytes;
        maxNs = std::max(maxNs, m_buckets[i].maxReceiveNs);
    }
    if (chunks == 0)
        return w;
    w.chunkUs = double(ns) / double(chunks) / 1000;
    w.chunkBytes = double(bytes) / double(chunks);
    w.maxChunkUs = double(maxNs) / 1000;
    const auto [begin, beginCpu] = arrival(first);
    const auto [end, endCpu] = arrival(last);
    if (begin >= 0 && end > begin) {
        w.wallChunkUs = double(end - begin) / double(chunks) / 1000;
        w.cpuChunkUs = double(endCpu - beginCpu) / double(chunks) / 1000;
    }
    return w;
}

ChunkRecorder::Bucket &ChunkRecorder::bucket(qint64 offset)
{
    // Offsets past the expected total land in the last bucket.
    return m_buckets[std::min(m_buckets.size() - 1, std::size_t(offset / m_bucketBytes))];
}

std::pair<qint64, qint64> ChunkRecorder::arrival(std::size_t index) const
{
    // Empty buckets are skipped, as one large chunk can span several; past the last arrival the
    // run's end stands in.
    for (; index < m_buckets.size(); ++index)
        if (m_buckets[index].firstArrivalNs >= 0)
            return {m_buckets[index].firstArrivalNs, m_buckets[index].firstArrivalCpuNs};
    return {m_doneNs, m_doneCpuNs};
}
