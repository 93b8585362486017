// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

// Start offsets of the console's visual rows, in ascending order. A console of a gigabyte may
// hold tens of millions of rows, so the offsets are kept compactly: rows are grouped in blocks
// of 4096, each block keeping the absolute offset of its first row and 32-bit offsets of its
// rows relative to it (about 4 bytes a row). Blocks are separate allocations, so growing the
// index never moves what is already stored.
//
// The rows of one block must span less than 4 GiB together; the layout caps a row's length
// far below the 1 MiB a row that implies.
class LineIndex
{
public:
    qint64 count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

    qint64 at(qint64 row) const
    {
        const Block &block = m_blocks[size_t(row >> kBlockBits)];
        return block.base + block.offsets[row & kBlockMask];
    }
    qint64 last() const { return at(m_count - 1); }

    // Adds a row starting at offset, which is not below the last row's start.
    void append(qint64 offset);
    // Moves the start of the last row forwards (a line feed that completes a CR LF break).
    void setLast(qint64 offset);
    // The last row whose start is not after offset; 0 for an offset before every row.
    qint64 rowOf(qint64 offset) const;
    void clear();

    // Bytes held by the index, for the benchmark's figures.
    qint64 memoryUsage() const;

private:
    static constexpr int kBlockBits = 12;
    static constexpr qint64 kBlockSize = qint64(1) << kBlockBits;
    static constexpr qint64 kBlockMask = kBlockSize - 1;

    struct Block
    {
        qint64 base = 0;
        std::unique_ptr<quint32[]> offsets;
    };

    std::vector<Block> m_blocks;
    qint64 m_count = 0;
};
