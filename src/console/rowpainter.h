// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "glyphtiles.h"

#include <QImage>

class QPainter;

// Draws a console row of glyphs in the text colour on the background with one image blit:
// every glyph's tile goes into a row image, and the part of that image a paint needs goes to
// the painter at once. Tiles are combined by taking each colour channel's larger value, which
// is what Qt draws where glyphs do not touch and differs from it by little where the fringes
// of neighbours overlap; that holds on a black background only, so rows on any other
// background are not drawn here.
//
// Use: setStyle() for the paint, then for a row begin(), addGlyph() for each glyph, finish().
class RowPainter
{
public:
    // Whether rows can be drawn in these colours and at this pixel ratio; drops the tiles
    // when anything they were drawn with changed.
    bool setStyle(const QRawFont &font, const QColor &text, const QColor &background, qreal ascent,
                  int lineHeight, qreal devicePixelRatio);

    // Starts a row of the given width, in logical pixels.
    void begin(int width);
    // Adds a glyph whose origin lies x logical pixels from the row's left on its baseline.
    // False when its ink reaches above or below the row: such a row is not drawn here.
    bool addGlyph(quint32 glyph, qreal x);
    // Draws the row's ink from fromX on (logical pixels), the row's top-left at topLeft;
    // what lies left of fromX is left alone.
    void finish(QPainter &painter, const QPoint &topLeft, qreal fromX);

    GlyphTiles &tiles() { return m_tiles; }

private:
    GlyphTiles m_tiles;
    QImage m_row;
    // m_row's pixels, taken once a row: addGlyph() runs for every character drawn.
    QRgb *m_bits = nullptr;
    qsizetype m_stride = 0; // in pixels
    int m_width = 0;        // in device pixels
    int m_height = 0;
    QRgb m_background = 0;
    int m_scale = 1;
    int m_lineHeight = 0;
    // The span of device-pixel columns of m_row that may hold ink; the rest is background.
    int m_inkLeft = 0;
    int m_inkRight = 0;
};
