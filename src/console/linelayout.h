// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "lineindex.h"

#include <QByteArrayView>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>

#include <array>
#include <vector>

// Breaks the console's bytes into visual rows, incrementally. CR LF, CR alone and LF alone
// each end a line; a line longer than the width wraps after its last blank that fits, or
// anywhere for a word wider than the row (the behaviour of QTextOption's
// WrapAtWordBoundaryOrAnywhere). Blanks at a wrap hang past the right edge, as in Qt's own
// text layout.
//
// update() looks only at bytes it has not seen: the width of the open row, its last wrap
// opportunity and a CR waiting for a possible LF are kept between calls, so the cost of a
// chunk is proportional to its size, whatever the length of the current line or of the
// console. A UTF-8 sequence cut off at the end of the bytes is left for the next call, so a
// character split across two received chunks is measured whole; a CR at the end likewise
// pairs with an LF at the start of the next chunk.
//
// Widths are sums of cached per-character advances, in 1/1024 pixel so that the hot loop adds
// integers. The layout's font has kerning and shaping turned off, so the sum is what drawing
// the row with font() takes.
class LineLayout
{
public:
    // A row never holds more bytes than this: zero-width characters (control bytes, combining
    // marks) or a long run of hanging blanks would otherwise make one unbounded row.
    static constexpr qint64 kMaxRowBytes = 4096;

    explicit LineLayout(const QFont &font);

    // Both forget the rows; the caller lays the text out again.
    void setFont(const QFont &font);
    void setWidth(qreal width);

    const QFont &font() const { return m_font; }
    qreal width() const { return m_width; }

    // Back to an empty text: a single empty row.
    void clear();
    // Lays out the bytes from where the previous call stopped to the end of text, which
    // holds the earlier bytes unchanged.
    void update(QByteArrayView text);
    // Bytes consumed so far; at most three bytes of an unfinished character follow them.
    qint64 scanned() const { return m_scanned; }

    qint64 rowCount() const { return m_rows.count(); }
    qint64 rowStart(qint64 row) const { return m_rows.at(row); }
    qint64 rowOf(qint64 offset) const { return m_rows.rowOf(offset); }
    qint64 memoryUsage() const { return m_rows.memoryUsage(); }

    // Advance of one character as drawn inside a row; control characters take none.
    qreal advance(char32_t cp) const
    {
        return qreal(cp < 0x80 ? m_ascii[cp] : advanceSlow(cp)) / kUnitsPerPixel;
    }
    // A tab reaches the next multiple of 80 pixels (QTextOption's default tab stop).
    static qreal tabAdvance(qreal x);

    // Decodes the character at p as Qt's UTF-8 decoder does: a valid sequence gives its code
    // point, every byte that does not start one gives U+FFFD and counts one byte. Returns
    // the bytes used, or 0 when [p, end) is the start of a sequence cut off by end (its rest
    // may still arrive). *cp is always set: U+FFFD for a cut-off sequence.
    static int decodeChar(const char *p, const char *end, char32_t *cp);
    // The character at p as the text stands now, for drawing, copying and hit tests: a
    // sequence cut off by end is one byte showing U+FFFD. Returns at least 1.
    static int decodeShown(const char *p, const char *end, char32_t *cp)
    {
        const int length = decodeChar(p, end, cp);
        return length > 0 ? length : 1;
    }

private:
    static constexpr qint64 kUnitsPerPixel = 1024;

    qint32 advanceSlow(char32_t cp) const;
    qint32 measure(char32_t cp) const;

    QFont m_font;
    QFontMetricsF m_metrics;
    std::array<qint32, 128> m_ascii{};
    // The hot loop's table: the advance of a byte that is a whole character and no line break
    // (the blank included; the loop tells it by its value), -1 for every other byte.
    std::array<qint32, 256> m_plainAdvance{};
    // Two-byte characters (Latin with diacritics, Greek, Cyrillic) in a table; -1 is unknown.
    mutable std::vector<qint32> m_twoByte;
    mutable QHash<char32_t, qint32> m_other;
    qreal m_width = 1;
    qint64 m_widthUnits = kUnitsPerPixel;

    LineIndex m_rows;
    qint64 m_scanned = 0;
    // The open row: its start, width, and the end of its last blank (-1 if none) with the
    // row's width up to there.
    qint64 m_rowStart = 0;
    qint64 m_rowWidth = 0;
    qint64 m_lastBreak = -1;
    qint64 m_widthAtBreak = 0;
    bool m_afterCr = false; // the last byte consumed was a CR; an LF next belongs to it
};
