// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <memory>
#include <vector>

// When each line of the console began to arrive: the time of the chunk that brought its first
// byte. Lines end at CR LF, CR or LF, as the console shows them.
//
// Kept compactly: an entry is made only for a chunk that starts a line and came at another
// millisecond than the entry before, so a line's time is that of the last entry at or before
// its first byte. Entries are grouped in blocks of 4096 with the first one's offset and time in
// full and the rest as 32-bit differences: 8 bytes an entry, at most one a line.
class LineTimes
{
public:
    // A chunk appended to the console at `offset`, received at timeMs (ms since the epoch);
    // `before` is the console byte just before it (any byte at offset 0).
    void append(qint64 offset, QByteArrayView chunk, char before, qint64 timeMs);
    void clear();

    // The time of the line whose first byte is at lineStart; -1 when nothing is known.
    qint64 timeAt(qint64 lineStart) const;
    // Bytes held, for the benchmark's figures.
    qint64 memoryUsage() const;

private:
    static constexpr int kBlockBits = 12;
    static constexpr qint64 kBlockSize = qint64(1) << kBlockBits;

    struct Block
    {
        qint64 baseOffset = 0;
        qint64 baseTime = 0;
        qint64 count = 0;
        std::unique_ptr<quint32[]> offsets;
        std::unique_ptr<qint32[]> times;
    };

    void add(qint64 offset, qint64 timeMs);
    qint64 offsetAt(qint64 entry) const;
    qint64 timeOf(qint64 entry) const;

    std::vector<Block> m_blocks;
    qint64 m_count = 0;
    qint64 m_lastTime = -1;
};
