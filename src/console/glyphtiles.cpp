// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "glyphtiles.h"

#include <QGlyphRun>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// Room around a glyph's outline for what antialiasing and hinting add.
constexpr int kPad = 3;
// Zero cannot mark an entry not asked for yet: it is a real, cached answer for a character the
// font lacks.
constexpr quint32 kNoGlyphYet = 0xffffffffu;
} // namespace

void GlyphTiles::setStyle(const QRawFont &font, const QColor &text, const QColor &background,
                          qreal ascent, qreal devicePixelRatio)
{
    if (font == m_font && text == m_text && background == m_background && ascent == m_ascent &&
        devicePixelRatio == m_devicePixelRatio)
        return;
    m_font = font;
    m_text = text;
    m_background = background;
    m_ascent = ascent;
    m_devicePixelRatio = devicePixelRatio;
    // Glyph indexes depend on the font, so they go here; clear() leaves them, and a full tile set
    // does not cost the lookups.
    m_characterGlyphs.clear();
    clear();
}

quint32 GlyphTiles::glyphFor(char32_t character)
{
    if (character < kKeptCharacters) {
        if (m_characterGlyphs.empty())
            m_characterGlyphs.assign(kKeptCharacters, kNoGlyphYet);
        quint32 &kept = m_characterGlyphs[character];
        // Below 0x800 a character is one UTF-16 unit, so the narrowing cast loses nothing.
        if (kept == kNoGlyphYet)
            kept = m_font.glyphIndexesForString(QString(QChar(char16_t(character)))).value(0);
        return kept;
    }
    return m_font.glyphIndexesForString(QString::fromUcs4(&character, 1)).value(0);
}

void GlyphTiles::clear()
{
    m_tiles.clear();
    // tile() indexes this table without checking its size, so it must have its full length, with
    // -1 for no tile, before the first lookup.
    m_table.assign(size_t(kTableGlyphs) * kPhases, -1);
    m_others.clear();
    m_pixels.clear();
}

const GlyphTiles::Tile &GlyphTiles::findOrRender(quint32 glyph, int phase)
{
    // The same numbering as in tile(): glyph 300 at phase 2 is entry 1202.
    const quint64 key = quint64(glyph) * kPhases + quint64(phase);
    if (glyph >= kTableGlyphs) {
        const auto it = m_others.constFind(key);
        if (it != m_others.constEnd())
            return m_tiles[size_t(*it)];
    }
    // Emptied before the index is taken, so the new tile becomes number 0 and no entry points at a
    // dropped one.
    if (m_tiles.size() >= size_t(m_maxTiles))
        clear();
    const int index = int(m_tiles.size());
    m_tiles.push_back(render(glyph, phase));
    if (glyph < kTableGlyphs)
        m_table[key] = index;
    else
        m_others.insert(key, index);
    return m_tiles.back();
}

GlyphTiles::Tile GlyphTiles::render(quint32 glyph, int phase)
{
    const qreal dpr = m_devicePixelRatio;
    // The outline's box, in device pixels from the origin on the baseline.
    const QRectF box = m_font.boundingRect(glyph);
    // Rounded outwards: a left edge of -0.4 at ratio 1 becomes -1, then -4 with the padding.
    const int boxLeft = int(std::floor(box.left() * dpr)) - kPad;
    // The extra pixel leaves room for the phase, which shifts the glyph right by up to 3/4 of a
    // pixel.
    const int boxRight = int(std::ceil(box.right() * dpr)) + kPad + 1;
    // Down from the row's top.
    const int boxTop = int(std::floor((m_ascent + box.top()) * dpr)) - kPad;
    const int boxBottom = int(std::ceil((m_ascent + box.bottom()) * dpr)) + kPad + 1;
    const int width = boxRight - boxLeft;
    const int height = boxBottom - boxTop;

    // The scratch image only grows, so it may exceed this glyph's box; the scan below stays within
    // width and height.
    if (m_scratch.width() < width || m_scratch.height() < height) {
        m_scratch = QImage(std::max(width, m_scratch.width()), std::max(height, m_scratch.height()),
                           QImage::Format_RGB32);
    }
    m_scratch.setDevicePixelRatio(dpr);
    const QRgb background = m_background.rgb();
    m_scratch.fill(background);
    {
        // The origin sits at device pixel (-boxLeft + phase / kPhases, row top - boxTop + ascent).
        QPainter painter(&m_scratch);
        painter.setPen(m_text);
        // The painter works in logical units: with boxLeft -4, phase 2 and ratio 2 the origin is
        // 2.25, which is device pixel 4.5.
        const QPointF origin((qreal(-boxLeft) + qreal(phase) / kPhases) / dpr,
                             qreal(-boxTop) / dpr + m_ascent);
        const QPointF at(0, 0);
        QGlyphRun run;
        run.setRawFont(m_font);
        run.setRawData(&glyph, &at, 1);
        painter.drawGlyphRun(origin, run);
    }

    // Crop to the ink.
    int inkLeft = width;
    int inkRight = 0;
    int inkTop = height;
    int inkBottom = 0;
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(m_scratch.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (line[x] != background) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x + 1);
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y + 1);
            }
        }
    }
    Tile tile;
    tile.first = qsizetype(m_pixels.size());
    // A glyph without ink, such as a space, still gets a tile of zero size, so it is not rendered
    // again.
    if (inkLeft >= inkRight)
        return tile;
    tile.left = boxLeft + inkLeft;
    tile.top = boxTop + inkTop;
    tile.width = inkRight - inkLeft;
    tile.height = inkBottom - inkTop;
    // A width of 5 gives 8, and 8 stays 8.
    tile.stride = (tile.width + 3) / 4 * 4;
    m_pixels.reserve(m_pixels.size() + size_t(tile.stride * tile.height));
    for (int y = inkTop; y < inkBottom; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(m_scratch.constScanLine(y));
        // Growing the store may move it, so a pointer from pixels() may not outlive the next
        // render.
        m_pixels.insert(m_pixels.end(), line + inkLeft, line + inkRight);
        m_pixels.insert(m_pixels.end(), size_t(tile.stride - tile.width), background);
    }
    return tile;
}
