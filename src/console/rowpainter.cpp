// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "rowpainter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// Each channel's larger value; the pixels are opaque.
inline quint32 lighter(quint32 a, quint32 b)
{
    return 0xff000000u | std::max(a & 0xff0000u, b & 0xff0000u) |
           std::max(a & 0xff00u, b & 0xff00u) | std::max(a & 0xffu, b & 0xffu);
}
} // namespace

bool RowPainter::setStyle(const QRawFont &font, const QColor &text, const QColor &background,
                          qreal ascent, int lineHeight, qreal devicePixelRatio)
{
    // Tiles sit on whole device pixels; a fractional ratio would put rows between them.
    const int scale = int(std::lround(devicePixelRatio));
    if (!font.isValid() || background.rgba() != qRgba(0, 0, 0, 255) || text.alpha() != 255 ||
        scale < 1 || qreal(scale) != devicePixelRatio)
        return false;
    m_tiles.setStyle(font, text, background, ascent, devicePixelRatio);
    if (m_scale != scale || m_lineHeight != lineHeight || m_background != background.rgb()) {
        m_scale = scale;
        m_lineHeight = lineHeight;
        m_background = background.rgb();
        m_row = QImage();
    }
    return true;
}

void RowPainter::begin(int width)
{
    const int deviceWidth = std::max(1, width * m_scale);
    const bool fresh = m_row.width() != deviceWidth;
    if (fresh) {
        m_row = QImage(deviceWidth, m_lineHeight * m_scale, QImage::Format_RGB32);
        m_row.setDevicePixelRatio(m_scale);
        m_row.fill(m_background);
    }
    m_bits = reinterpret_cast<QRgb *>(m_row.bits());
    m_stride = m_row.bytesPerLine() / qsizetype(sizeof(QRgb));
    m_width = m_row.width();
    m_height = m_row.height();
    if (!fresh && m_inkLeft < m_inkRight) {
        // Only the columns the last row inked need the background again.
        const int count = m_inkRight - m_inkLeft;
        QRgb *const first = m_bits + m_inkLeft;
        const qsizetype stride = m_stride;
        const int height = m_height;
        for (int y = 0; y < height; ++y) {
            QRgb *line = first + y * stride;
            int i = 0;
#ifdef __SSE2__
            const __m128i background = _mm_set1_epi32(int(m_background));
            for (; i + 4 <= count; i += 4)
                _mm_storeu_si128(reinterpret_cast<__m128i *>(line + i), background);
#endif
            std::fill(line + i, line + count, m_background);
        }
    }
    m_inkLeft = m_width;
    m_inkRight = 0;
}

bool RowPainter::addGlyph(quint32 glyph, qreal x)
{
    // As Qt's raster engine places a glyph: the position in 1/64 pixels (cut toward zero),
    // then the phase from the fraction plus 1/64, so that a fraction of 63/64 is drawn as the
    // next whole pixel.
    const int fixed = int(x * m_scale * 64);
    int whole = fixed >> 6;
    const int fraction = fixed & 63;
    int phase = fraction == 0 ? 0 : (fraction + 1) * GlyphTiles::kPhases / 64;
    if (phase == GlyphTiles::kPhases) {
        ++whole;
        phase = 0;
    }
    const GlyphTiles::Tile &tile = m_tiles.tile(glyph, phase);
    if (tile.width == 0)
        return true;
    if (tile.top < 0 || tile.top + tile.height > m_height)
        return false;
    const int left = whole + tile.left;
    const int from = std::max(0, -left);
    const int to = std::min(tile.width, m_width - left);
    if (from >= to)
        return true;
    const quint32 *source = m_tiles.pixels(tile);
    const qsizetype stride = m_stride;
    QRgb *target = m_bits + tile.top * stride + left;
#ifdef __SSE2__
    // Four pixels at a time where the whole stored row fits: its padding is background, which
    // changes nothing. Glyphs of a console font are one to three such groups wide.
    if (from == 0 && left + tile.stride <= m_width) {
        const auto combine = [](QRgb *out, const quint32 *in) {
            auto *o = reinterpret_cast<__m128i *>(out);
            _mm_storeu_si128(o, _mm_max_epu8(_mm_loadu_si128(o),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(in))));
        };
        const int groups = tile.stride / 4;
        for (int y = 0; y < tile.height; ++y, source += tile.stride, target += stride) {
            switch (groups) {
            case 3:
                combine(target + 8, source + 8);
                Q_FALLTHROUGH();
            case 2:
                combine(target + 4, source + 4);
                Q_FALLTHROUGH();
            case 1:
                combine(target, source);
                break;
            default:
                for (int i = 0; i < groups; ++i)
                    combine(target + 4 * i, source + 4 * i);
                break;
            }
        }
        m_inkLeft = std::min(m_inkLeft, left);
        m_inkRight = std::max(m_inkRight, left + tile.width);
        return true;
    }
#endif
    for (int y = 0; y < tile.height; ++y) {
        const quint32 *in = source + y * tile.stride;
        QRgb *out = target + y * stride;
        for (int i = from; i < to; ++i)
            out[i] = lighter(out[i], in[i]);
    }
    m_inkLeft = std::min(m_inkLeft, left + from);
    m_inkRight = std::max(m_inkRight, left + to);
    return true;
}

void RowPainter::finish(QPainter &painter, const QPoint &topLeft, qreal fromX)
{
    const int from = std::max(m_inkLeft, int(std::floor(fromX * m_scale)));
    if (from >= m_inkRight)
        return;
    painter.drawImage(QPointF(topLeft) + QPointF(qreal(from) / m_scale, 0), m_row,
                      QRect(from, 0, m_inkRight - from, m_height));
}
