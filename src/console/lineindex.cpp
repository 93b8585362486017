// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "lineindex.h"

#include <algorithm>

// Keeps ascending row starts in blocks, so a lookup takes two binary searches: one over the
// blocks' bases, one over a block's relative offsets. append() opens a block whenever the count
// reaches a multiple of 4096, while setLast() changes just the newest row. Both need offsets in
// order, which only the assertions check, since rowOf() relies on sorted data.
void LineIndex::append(qint64 offset)
{
    Q_ASSERT(m_count == 0 || offset >= last());
    const qint64 slot = m_count & kBlockMask;
    if (slot == 0) {
        Block block;
        block.base = offset;
        // No value-initialisation: the slots are written before they are read.
        block.offsets.reset(new quint32[kBlockSize]);
        m_blocks.push_back(std::move(block));
    }
    Block &block = m_blocks.back();
    Q_ASSERT(offset - block.base <= qint64(0xffffffffu));
    block.offsets[slot] = quint32(offset - block.base);
    ++m_count;
}

void LineIndex::setLast(qint64 offset)
{
    Q_ASSERT(m_count > 0 && offset >= last());
    const qint64 slot = (m_count - 1) & kBlockMask;
    Block &block = m_blocks.back();
    // The block's first row is its base, so the base moves and the stored relative offset stays 0.
    if (slot == 0)
        block.base = offset;
    else
        block.offsets[slot] = quint32(offset - block.base);
}

qint64 LineIndex::rowOf(qint64 offset) const
{
    if (m_count == 0)
        return 0;
    // The last block whose first row starts at or before offset...
    auto blockIt = std::upper_bound(m_blocks.begin(), m_blocks.end(), offset,
                                    [](qint64 value, const Block &b) { return value < b.base; });
    if (blockIt == m_blocks.begin())
        return 0;
    --blockIt;
    const qint64 blockIndex = blockIt - m_blocks.begin();
    const qint64 first = blockIndex << kBlockBits;
    const qint64 rows = std::min(kBlockSize, m_count - first);
    // ...then the last row in it that starts at or before offset.
    const quint32 *begin = blockIt->offsets.get();
    const quint32 *end = begin + rows;
    const qint64 relative = offset - blockIt->base;
    // Without the cap, an offset 4 GiB past the base would wrap to 0 and find the first row.
    const quint32 key = relative > qint64(0xffffffffu) ? 0xffffffffu : quint32(relative);
    const quint32 *it = std::upper_bound(begin, end, key);
    // With relative starts 0, 40 and 90, key 50 stops at index 2, giving row 1 of the block.
    return first + (it - begin) - 1;
}

void LineIndex::clear()
{
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_count = 0;
}

qint64 LineIndex::memoryUsage() const
{
    return qint64(m_blocks.capacity() * sizeof(Block)) +
           qint64(m_blocks.size()) * kBlockSize * qint64(sizeof(quint32));
}
