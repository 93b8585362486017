// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "linetimes.h"

#include <cstring>
#include <limits>

void LineTimes::append(qint64 offset, QByteArrayView chunk, char before, qint64 timeMs)
{
    if (chunk.isEmpty() || timeMs == m_lastTime)
        return;
    // The first line start in the chunk: its first byte after a break, or any byte after one,
    // a LF that completes a CR LF excepted.
    const char *data = chunk.data();
    const qsizetype size = chunk.size();
    char previous = before;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        const bool afterBreak = previous == '\n' || previous == '\r';
        const bool completesCrLf = previous == '\r' && c == '\n';
        if ((afterBreak && !completesCrLf) || (offset + i == 0)) {
            add(offset + i, timeMs);
            return;
        }
        // Only a break can start a line later in the chunk: jump to the next one.
        const void *cr = std::memchr(data + i, '\r', size_t(size - i));
        const void *lf = std::memchr(data + i, '\n', size_t(size - i));
        const char *next = static_cast<const char *>(cr);
        if (!next || (lf && static_cast<const char *>(lf) < next))
            next = static_cast<const char *>(lf);
        if (!next)
            return;
        i = next - data;
        previous = *next;
        // A CR followed by its LF: the line starts after the LF.
        if (previous == '\r' && i + 1 < size && data[i + 1] == '\n') {
            ++i;
            previous = '\n';
        }
    }
}

void LineTimes::add(qint64 offset, qint64 timeMs)
{
    const bool fits = !m_blocks.empty() && m_blocks.back().count < kBlockSize &&
                      offset - m_blocks.back().baseOffset <= std::numeric_limits<quint32>::max() &&
                      qAbs(timeMs - m_blocks.back().baseTime) <= std::numeric_limits<qint32>::max();
    if (!fits) {
        // A new block, also where the differences would not fit: the index math below then
        // needs the block to start at an entry number that is a multiple of the block size.
        const qint64 padded = m_blocks.empty() ? 0 : qint64(m_blocks.size()) * kBlockSize;
        Block block;
        block.baseOffset = offset;
        block.baseTime = timeMs;
        block.offsets = std::make_unique<quint32[]>(kBlockSize);
        block.times = std::make_unique<qint32[]>(kBlockSize);
        m_blocks.push_back(std::move(block));
        m_count = padded;
    }
    Block &block = m_blocks.back();
    const qint64 at = m_count & (kBlockSize - 1);
    block.offsets[at] = quint32(offset - block.baseOffset);
    block.times[at] = qint32(timeMs - block.baseTime);
    ++block.count;
    ++m_count;
    m_lastTime = timeMs;
}

qint64 LineTimes::offsetAt(qint64 entry) const
{
    const Block &block = m_blocks[size_t(entry >> kBlockBits)];
    return block.baseOffset + block.offsets[entry & (kBlockSize - 1)];
}

qint64 LineTimes::timeOf(qint64 entry) const
{
    const Block &block = m_blocks[size_t(entry >> kBlockBits)];
    return block.baseTime + block.times[entry & (kBlockSize - 1)];
}

qint64 LineTimes::timeAt(qint64 lineStart) const
{
    if (m_blocks.empty() || lineStart < m_blocks.front().baseOffset)
        return -1;
    // The last block that starts at or before the offset, then the last entry in it.
    size_t lo = 0, hi = m_blocks.size();
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (m_blocks[mid].baseOffset <= lineStart)
            lo = mid;
        else
            hi = mid;
    }
    const qint64 first = qint64(lo) * kBlockSize;
    const qint64 end = first + m_blocks[lo].count;
    qint64 a = first, b = end; // offsetAt(a) <= lineStart
    while (b - a > 1) {
        const qint64 mid = (a + b) / 2;
        if (offsetAt(mid) <= lineStart)
            a = mid;
        else
            b = mid;
    }
    return timeOf(a);
}

void LineTimes::clear()
{
    m_blocks.clear();
    m_count = 0;
    m_lastTime = -1;
}

qint64 LineTimes::memoryUsage() const
{
    return qint64(m_blocks.size()) * (qint64(sizeof(Block)) + kBlockSize * 8);
}
