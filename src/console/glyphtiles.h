// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRawFont>

#include <vector>

// The console font's glyphs as Qt's raster engine draws them in the text colour on the
// background, one small tile per glyph and sub-pixel phase, cropped to the pixels that are not
// background. Qt blends every glyph's coverage with the pen and looks it up in its glyph cache
// each time it draws; a tile is drawn by Qt once and then only copied, so it looks exactly as
// Qt draws that glyph at that place.
//
// Qt's FreeType engine places glyphs at quarter pixels across and whole pixels down;
// RowPainter picks a glyph's phase as Qt does. Tiles are kept for the glyphs actually used, a
// few hundred in practice; a text that needs more than kMaxTiles (or the number given) starts
// over with an empty set rather than grow without bound.
class GlyphTiles
{
public:
    static constexpr int kPhases = 4;
    static constexpr int kMaxTiles = 4096;

    struct Tile
    {
        // The ink's top-left in device pixels, from the whole pixel the glyph's origin falls
        // in (across) and from the top of the row (down).
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        // Pixels a stored row holds: the width rounded up to a multiple of four, so a row can
        // be combined four pixels at a time; the pixels past the width are background.
        int stride = 0;
        // Where its pixels (RGB32, stride * height) start in the shared store.
        qsizetype first = 0;
    };

    explicit GlyphTiles(int maxTiles = kMaxTiles) : m_maxTiles(maxTiles) { clear(); }

    // What the tiles are drawn with: the font, the colours, the baseline's distance from the
    // row's top (in logical pixels) and the device pixel ratio. Any change drops every tile.
    void setStyle(const QRawFont &font, const QColor &text, const QColor &background, qreal ascent,
                  qreal devicePixelRatio);

    // The font's glyph for a character, 0 where it has none; kept for the first characters
    // (Latin, Polish letters included), which a console shows nearly always.
    quint32 glyphFor(char32_t character);

    // The tile of a glyph whose origin lies phase / kPhases of a device pixel right of a whole
    // pixel; drawn the first time it is asked for. Valid until the next call.
    const Tile &tile(quint32 glyph, int phase)
    {
        // The common case, a Latin glyph met before, without a call.
        if (glyph < kTableGlyphs) {
            const int index = m_table[size_t(glyph) * kPhases + size_t(phase)];
            if (index >= 0)
                return m_tiles[size_t(index)];
        }
        return findOrRender(glyph, phase);
    }
    const quint32 *pixels(const Tile &tile) const { return m_pixels.data() + tile.first; }

    int tileCount() const { return int(m_tiles.size()); }
    void clear();

private:
    // A glyph not in the table: one past it, or one met for the first time.
    const Tile &findOrRender(quint32 glyph, int phase);
    Tile render(quint32 glyph, int phase);

    int m_maxTiles;
    QRawFont m_font;
    QColor m_text;
    QColor m_background;
    qreal m_ascent = 0;
    qreal m_devicePixelRatio = 1;
    std::vector<Tile> m_tiles;
    // Where a glyph's tile is in m_tiles: the font's first glyphs (every Latin letter in
    // common fonts) by a plain table, the rest by a hash.
    static constexpr quint32 kTableGlyphs = 1024;
    std::vector<int> m_table;
    QHash<quint64, int> m_others;
    std::vector<quint32> m_pixels;
    static constexpr char32_t kKeptCharacters = 0x800;
    std::vector<quint32> m_characterGlyphs; // kNoGlyphYet until asked for
    QImage m_scratch;
};
