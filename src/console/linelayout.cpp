// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "linelayout.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace {
constexpr qint64 kTabStopPixels = 80;

bool isContinuation(uchar b)
{
    return (b & 0xc0) == 0x80;
}
} // namespace

LineLayout::LineLayout(const QFont &font) : m_font(font), m_metrics(font)
{
    setFont(font);
}

void LineLayout::setFont(const QFont &font)
{
    // Without kerning and shaping a row is drawn exactly as wide as the sum of its
    // characters' advances.
    m_font = font;
    m_font.setKerning(false);
    m_font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    m_metrics = QFontMetricsF(m_font);
    for (char32_t c = 0; c < 128; ++c)
        m_ascii[c] = measure(c);
    m_ascii['\t'] = 0; // depends on the position: tabAdvance()
    for (int c = 0; c < 256; ++c)
        m_plainAdvance[c] = c < 128 ? m_ascii[c] : -1;
    for (char c : {'\n', '\r', '\t'})
        m_plainAdvance[uchar(c)] = -1;
    m_twoByte.assign(0x800, -1);
    m_other.clear();
    clear();
}

void LineLayout::setWidth(qreal width)
{
    m_width = std::max<qreal>(width, 1);
    m_widthUnits = qRound64(m_width * kUnitsPerPixel);
    clear();
}

qint32 LineLayout::measure(char32_t cp) const
{
    // Measured as one-character strings, which is how they are drawn inside a row: Qt's
    // text engine gives control characters no width there (QFontMetricsF::horizontalAdvance
    // of a lone QChar would report the missing-glyph box).
    return qint32(
        qRound64(m_metrics.horizontalAdvance(QString::fromUcs4(&cp, 1)) * kUnitsPerPixel));
}

qint32 LineLayout::advanceSlow(char32_t cp) const
{
    if (cp < 0x800) {
        qint32 &w = m_twoByte[cp];
        if (w < 0)
            w = measure(cp);
        return w;
    }
    auto it = m_other.constFind(cp);
    if (it == m_other.constEnd())
        it = m_other.insert(cp, measure(cp));
    return it.value();
}

qreal LineLayout::tabAdvance(qreal x)
{
    return (std::floor(x / kTabStopPixels) + 1) * kTabStopPixels - x;
}
int LineLayout::decodeChar(const char *p, const char *end, char32_t *cp)
{
    const uchar lead = uchar(*p);
    if (lead < 0x80) {
        *cp = lead;
        return 1;
    }
    int length;
    char32_t value;
    char32_t minimum;
    if (lead < 0xc2) { // a continuation byte, or the start of an overlong form
        *cp = 0xfffd;
        return 1;
    } else if (lead < 0xe0) {
        length = 2;
        value = lead & 0x1f;
        minimum = 0x80;
    } else if (lead < 0xf0) {
        length = 3;
        value = lead & 0x0f;
        minimum = 0x800;
    } else if (lead < 0xf5) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        *cp = 0xfffd;
        return 1;
    }
    *cp = 0xfffd;
    const qint64 available = end - p - 1;
    if (available < length - 1) {
        for (qint64 i = 1; i <= available; ++i) {
            if (!isContinuation(uchar(p[i])))
                return 1;
        }
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        const uchar b = uchar(p[i]);
        if (!isContinuation(b)) {
            *cp = 0xfffd;
            return 1;
        }
        value = (value << 6) | (b & 0x3f);
    }
    if (value < minimum || (value >= 0xd800 && value <= 0xdfff) || value > 0x10ffff) {
        *cp = 0xfffd;
        return 1;
    }
    *cp = value;
    return length;
}

void LineLayout::clear()
{
    m_rows.clear();
    m_rows.append(0);
    m_scanned = 0;
    m_rowStart = 0;
    m_rowWidth = 0;
    m_lastBreak = -1;
    m_widthAtBreak = 0;
    m_afterCr = false;
}

void LineLayout::update(QByteArrayView text)
{
    const char *data = text.data();
    const qint64 size = text.size();
    qint64 pos = m_scanned;
    if (pos >= size)
        return;

    if (m_afterCr) {
        m_afterCr = false;
        if (data[pos] == '\n') {
            ++pos;
            m_rowStart = pos;
            m_rows.setLast(pos);
        }
    }

    // The hot loop keeps the open row in locals and sums integers: a table lookup and a few
    // compares per ASCII byte.
    const qint64 width = m_widthUnits;
    const qint64 tabStop = kTabStopPixels * kUnitsPerPixel;
    qint64 rowStart = m_rowStart;
    qint64 rowWidth = m_rowWidth;
    qint64 lastBreak = m_lastBreak;
    qint64 widthAtBreak = m_widthAtBreak;
    auto startRow = [&](qint64 offset, qint64 carriedWidth) {
        m_rows.append(offset);
        rowStart = offset;
        rowWidth = carriedWidth;
        lastBreak = -1;
    };

    while (pos < size) {
        // The common case in a tight loop: one-byte characters that end no line, while the
        // row has room for them, and blanks, which always fit (they hang at a wrap). It
        // takes exactly the steps the general case below would take for these bytes.
        const qint64 runEnd = std::min(size, rowStart + kMaxRowBytes);
        // Blanks take the same steps as other characters, with a select instead of a branch
        // that text with words between blanks would mispredict every few bytes. The row's
        // width up to the last blank is summed once the run ends.
        {
            const char *const runStart = data + pos;
            const char *p = runStart;
            const char *const end = data + runEnd;
            const char *blankEnd = nullptr;
            while (p < end) {
                const uchar c = uchar(*p);
                const qint32 a = m_plainAdvance[c];
                if (a < 0)
                    break;
                const bool blank = c == ' ';
                if (rowWidth + a > width && !blank)
                    break;
                rowWidth += a;
                ++p;
                blankEnd = blank ? p : blankEnd;
            }
            pos = p - data;
            if (blankEnd) {
                lastBreak = blankEnd - data;
                widthAtBreak = rowWidth;
                for (const char *q = blankEnd; q < p; ++q)
                    widthAtBreak -= m_plainAdvance[uchar(*q)];
            }
        }
        if (pos == size)
            break;

        const uchar b = uchar(data[pos]);
        int length = 1;
        qint64 advance;
        bool blank = false;
        if (b < 0x80) {
            if (b == '\n' || b == '\r') {
                ++pos;
                if (b == '\r') {
                    if (pos == size)
                        m_afterCr = true;
                    else if (data[pos] == '\n')
                        ++pos;
                }
                startRow(pos, 0);
                continue;
            }
            advance = m_ascii[b];
            if (b == ' ') {
                blank = true;
            } else if (b == '\t') {
                advance = tabStop - rowWidth % tabStop;
                blank = true;
            }
        } else {
            char32_t cp;
            length = decodeChar(data + pos, data + size, &cp);
            if (length == 0)
                break; // the rest of this character is still to come
            advance = advanceSlow(cp);
        }

        if (pos - rowStart >= kMaxRowBytes) {
            startRow(pos, 0);
            continue;
        }
        if (!blank && rowWidth + advance > width && pos > rowStart) {
            if (lastBreak > rowStart)
                startRow(lastBreak, rowWidth - widthAtBreak);
            else
                startRow(pos, 0);
            continue; // measure this character again against the new row
        }
        rowWidth += advance;
        pos += length;
        if (blank) {
            lastBreak = pos;
            widthAtBreak = rowWidth;
        }
    }
    m_scanned = pos;
    m_rowStart = rowStart;
    m_rowWidth = rowWidth;
    m_lastBreak = lastBreak;
    m_widthAtBreak = widthAtBreak;
}
