// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "console/rowpainter.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QTest>

#include <cmath>

namespace {
const QColor kText(0, 128, 0);
const QColor kBackground(Qt::black);
// In logical pixels; blankRow multiplies it by the pixel ratio.
constexpr int kWidth = 420;

// A QRawFont is one physical font without fallback, and glyph indexes mean something only together
// with the font they came from. Tests must therefore not mix indexes from fonts of different
// styles.
QRawFont consoleFont(int pixelSize = 11)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    font.setKerning(false);
    return QRawFont::fromFont(font);
}

struct Glyph
{
    quint32 index;
    // The glyph's origin in logical pixels; it may be negative for a row that starts left of the
    // edge.
    qreal x;
    // Kept beside x so that the redraw test can tell where the glyph ends.
    qreal advance;
};

// The glyphs of a text from startX on, each at the previous one's advance; a tab leaves a gap
// of eight spaces, as the console's layout does at most.
std::vector<Glyph> layOut(const QRawFont &font, const QString &text, qreal startX)
{
    std::vector<Glyph> glyphs;
    // The loop below reads text.at(i) and indexes[i] as the same character. That holds while every
    // character is one UTF-16 unit, so texts passed here must stay within the BMP.
    const QList<quint32> indexes = font.glyphIndexesForString(text);
    const QList<QPointF> advances = font.advancesForGlyphIndexes(indexes);
    const quint32 space = font.glyphIndexesForString(QStringLiteral(" ")).value(0);
    const qreal tab = 8 * font.advancesForGlyphIndexes(QList<quint32>{space}).value(0).x();
    qreal x = startX;
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        // The tab's own glyph is left out, so neither Qt nor RowPainter is asked to draw it; only
        // the position moves on.
        if (text.at(i) == u'\t') {
            x += tab;
            continue;
        }
        glyphs.push_back({indexes[i], x, advances[i].x()});
        x += advances[i].x();
    }
    return glyphs;
}

// The image is sized in device pixels but painted in logical coordinates: at ratio 2 it is 840
// pixels wide and x = 420 is still its right edge. RGB32 keeps every pixel opaque, so pixels can
// be compared directly with kBackground.rgb().
QImage blankRow(int lineHeight, int ratio = 1)
{
    QImage image(kWidth * ratio, lineHeight * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(kBackground);
    return image;
}

// The row as Qt's own glyph run draws it.
QImage drawnByQt(const QRawFont &font, const std::vector<Glyph> &glyphs, qreal ascent,
                 int lineHeight, int ratio = 1)
{
    QImage image = blankRow(lineHeight, ratio);
    QVector<quint32> indexes;
    QVector<QPointF> positions;
    for (const Glyph &glyph : glyphs) {
        indexes.append(glyph.index);
        // y stays 0 because drawGlyphRun gets the baseline, at ascent, as the origin of the whole
        // run.
        positions.append(QPointF(glyph.x, 0));
    }
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    QPainter painter(&image);
    painter.setPen(kText);
    painter.drawGlyphRun(QPointF(0, ascent), run);
    return image;
}

// Pixels that differ, and the largest difference of one colour channel among them.
std::pair<int, int> difference(const QImage &a, const QImage &b)
{
    int pixels = 0;
    int largest = 0;
    // The bounds come from a alone, so b must be at least as large. Both are counted in device
    // pixels.
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (p == q)
                continue;
            ++pixels;
            // The channels are compared one by one, not summed: (0, 128, 0) against (0, 100, 0)
            // counts as 28.
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return {pixels, largest};
}

// Counts each pixel that is not exactly the background, the faint fringes of antialiasing
// included.
int inkPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != kBackground.rgb();
    return count;
}
} // namespace

// Rows drawn from glyph tiles must look as Qt draws them glyph by glyph: the same pixels
// where glyphs stand apart, and nearly the same where the fringes of neighbours overlap.
class TestRowPainter : public QObject
{
    Q_OBJECT

private:
    QRawFont m_font;
    qreal m_ascent = 0;
    int m_lineHeight = 0;

private slots:
    // Qt Test runs this before each test function and each of its data rows, so the fields below
    // are set again for every case.
    void init()
    {
        m_font = consoleFont();
        QVERIFY(m_font.isValid());
        m_ascent = m_font.ascent();
        // Rounded up, so that a height of 12.3 gives 13 pixels and the lowest part of a glyph is
        // not cut off.
        m_lineHeight = int(std::ceil(m_font.ascent() + m_font.descent() + m_font.leading()));
    }

    void rowLooksAsQtDrawsIt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("startX");
        // 0 draws the row once. A value above 0 draws it whole and then once more from this x on,
        // over the first drawing.
        QTest::addColumn<qreal>("fromX");
        QTest::addColumn<int>("ratio");

        const QString reply = QStringLiteral("+CSQ: 21,0 OK RX 12:00:01 temp=23.5C hum=41% "
                                             "[wWmM] {iIlL1|} \"quoted\" ~^_");
        const QString polish = QStringLiteral("Zażółć gęślą jaźń ŻÓŁW Śląsk Łódź ĄĘĆŃŹ");
        QTest::newRow("ascii from the margin") << reply << qreal(4) << qreal(0) << 1;
        QTest::newRow("ascii at quarter-pixel phases") << reply << qreal(4.37) << qreal(0) << 1;
        QTest::newRow("ascii a 64th short of whole pixels")
            << reply << qreal(4.99) << qreal(0) << 1;
        // Glyphs past the right edge must still be accepted by addGlyph, as the test checks its
        // result for each one; the edge cuts them off.
        QTest::newRow("ascii past the right edge") << reply + reply << qreal(4) << qreal(0) << 1;
        // The first glyphs start at a negative x, and the part of the row that reaches into the
        // image must still be right.
        QTest::newRow("ascii left of the edge") << reply << qreal(-12.6) << qreal(0) << 1;
        QTest::newRow("polish letters") << polish << qreal(4.1) << qreal(0) << 1;
        QTest::newRow("tab leaves a gap")
            << QStringLiteral("ST=1\tAI1=2.50\tDO=0101") << qreal(4) << qreal(0) << 1;
        QTest::newRow("open row redrawn from inside a word")
            << reply << qreal(4) << qreal(151.6) << 1;
        QTest::newRow("open row redrawn from its end") << reply << qreal(4) << qreal(300) << 1;
        QTest::newRow("ascii at pixel ratio 2") << reply << qreal(4.37) << qreal(0) << 2;
        QTest::newRow("polish letters at pixel ratio 2") << polish << qreal(4.1) << qreal(0) << 2;
        QTest::newRow("open row redrawn at pixel ratio 2")
            << reply << qreal(4.2) << qreal(151.6) << 2;
    }
    void rowLooksAsQtDrawsIt()
    {
        QFETCH(QString, text);
        QFETCH(qreal, startX);
        QFETCH(qreal, fromX);
        QFETCH(int, ratio);
        const std::vector<Glyph> glyphs = layOut(m_font, text, startX);
        const QImage expected = drawnByQt(m_font, glyphs, m_ascent, m_lineHeight, ratio);

        RowPainter rows;
        QVERIFY(rows.setStyle(m_font, kText, kBackground, m_ascent, m_lineHeight, ratio));
        QImage image = blankRow(m_lineHeight, ratio);
        QPainter painter(&image);
        // A row is begin, then addGlyph for each glyph, then finish. Only finish is given the
        // painter, so nothing can appear on the image before it.
        rows.begin(kWidth);
        for (const Glyph &glyph : glyphs)
            QVERIFY(rows.addGlyph(glyph.index, glyph.x));
        rows.finish(painter, QPoint(0, 0), 0);
        if (fromX > 0) {
            // As the console redraws its open row: background from fromX on, then the glyphs
            // that end less than two wide characters before it; the pixels left of it stay.
            const QRectF redrawn(std::floor(fromX), 0, kWidth, m_lineHeight);
            // The area starts at a whole pixel, 151 for a fromX of 151.6, so the fill and the clip
            // below share one clean edge. It reaches past the right edge, where the image cuts it
            // off.
            painter.fillRect(redrawn, kBackground);
            // Glyphs that start left of fromX can have ink right of it, hence the margin. If a W
            // were 10 wide, fromX 151.6 would give 131.6: a glyph ending at 128 is skipped, one
            // ending at 134 is drawn again.
            const qreal skipBefore = fromX - 2 * layOut(m_font, QStringLiteral("W"), 0)[0].advance;
            rows.begin(kWidth);
            for (const Glyph &glyph : glyphs) {
                if (glyph.x + glyph.advance >= skipBefore)
                    QVERIFY(rows.addGlyph(glyph.index, glyph.x));
            }
            // Without the clip, the glyphs added from the margin would also be drawn over the
            // pixels left of the area, which have to stay as they were.
            painter.setClipRect(redrawn);
            rows.finish(painter, QPoint(0, 0), fromX);
        }
        // The painter must be finished with the image before its pixels are read.
        painter.end();

        // Two limits are needed. The count allows one ink pixel in fifty, so 20 of 1000, but says
        // nothing of how wrong they are; the largest difference limits that for each one.
        const auto [pixels, largest] = difference(image, expected);
        const int ink = inkPixels(expected);
        // Two blank images would be equal too, so the expected one must hold real ink. The limit
        // grows with the area of a device pixel grid: 50 at ratio 1, 200 at ratio 2.
        QVERIFY(ink > 50 * ratio * ratio);
        // Only where two glyphs' fringes share a pixel, and by little there.
        QVERIFY2(pixels * 50 <= ink,
                 qPrintable(QStringLiteral("%1 of %2 ink pixels differ").arg(pixels).arg(ink)));
        QVERIFY2(largest <= 40, qPrintable(QStringLiteral("by up to %1").arg(largest)));
    }

    void rowDrawnAtAnOffset()
    {
        // The row image goes where the row is, nowhere else.
        const std::vector<Glyph> glyphs = layOut(m_font, QStringLiteral("AT+CSQ"), 4);
        RowPainter rows;
        QVERIFY(rows.setStyle(m_font, kText, kBackground, m_ascent, m_lineHeight, 1));
        // Three rows high with the text in the middle one, so that ink straying up or down lands
        // where it is counted.
        QImage image(kWidth, 3 * m_lineHeight, QImage::Format_RGB32);
        image.fill(kBackground);
        QPainter painter(&image);
        rows.begin(kWidth);
        for (const Glyph &glyph : glyphs)
            QVERIFY(rows.addGlyph(glyph.index, glyph.x));
        rows.finish(painter, QPoint(0, m_lineHeight), 0);
        painter.end();
        const QImage expected = drawnByQt(m_font, glyphs, m_ascent, m_lineHeight);
        // This comparison is exact, without the tolerance of rowLooksAsQtDrawsIt. A text whose
        // neighbouring fringes overlap could fail it.
        QCOMPARE(image.copy(0, m_lineHeight, kWidth, m_lineHeight), expected);
        QCOMPARE(inkPixels(image.copy(0, 0, kWidth, m_lineHeight)), 0);
        QCOMPARE(inkPixels(image.copy(0, 2 * m_lineHeight, kWidth, m_lineHeight)), 0);
    }

    void nextRowStartsBlank()
    {
        // The row image is reused: a short row after a long one shows nothing of it.
        RowPainter rows;
        QVERIFY(rows.setStyle(m_font, kText, kBackground, m_ascent, m_lineHeight, 1));
        QImage image = blankRow(m_lineHeight);
        QPainter painter(&image);
        rows.begin(kWidth);
        for (const Glyph &glyph : layOut(m_font, QStringLiteral("WWWWWWWWWWWWWWWWWWWW"), 4))
            QVERIFY(rows.addGlyph(glyph.index, glyph.x));
        rows.finish(painter, QPoint(0, 0), 0);
        // The target is wiped between the rows, so any trace of the long row could only come from
        // the image RowPainter keeps itself.
        image.fill(kBackground);
        const std::vector<Glyph> shortRow = layOut(m_font, QStringLiteral("ok"), 4);
        rows.begin(kWidth);
        for (const Glyph &glyph : shortRow)
            QVERIFY(rows.addGlyph(glyph.index, glyph.x));
        rows.finish(painter, QPoint(0, 0), 0);
        painter.end();
        QCOMPARE(image, drawnByQt(m_font, shortRow, m_ascent, m_lineHeight));
    }

    void rowsItCannotDraw()
    {
        RowPainter rows;
        // Tiles are combined by their lighter channels: right on black only.
        QVERIFY(!rows.setStyle(m_font, kText, QColor(Qt::white), m_ascent, m_lineHeight, 1));
        // Black, but half transparent: the background must be opaque as well.
        QVERIFY(!rows.setStyle(m_font, kText, QColor(0, 0, 0, 128), m_ascent, m_lineHeight, 1));
        // Only whole pixel ratios are accepted; the other tests use 1 and 2.
        QVERIFY(!rows.setStyle(m_font, kText, kBackground, m_ascent, m_lineHeight, 1.5));
        QVERIFY(!rows.setStyle(QRawFont(), kText, kBackground, m_ascent, m_lineHeight, 1));

        // A glyph whose ink leaves the row would lose that ink.
        QVERIFY(rows.setStyle(m_font, kText, kBackground, m_ascent, 6, 1));
        // setStyle accepts a row only 6 pixels high, and the refusal comes from addGlyph for the
        // glyph that does not fit. A caller therefore has to check both results.
        rows.begin(kWidth);
        QVERIFY(!rows.addGlyph(m_font.glyphIndexesForString(QStringLiteral("g")).value(0), 4));
    }

    void characterTheFontLacksHasNoGlyph()
    {
        // The console then draws the row with Qt's font fallback.
        GlyphTiles tiles;
        tiles.setStyle(m_font, kText, kBackground, m_ascent, 1);
        // U+E000 is in the private use area, where an ordinary text font has no character. Index 0
        // stands for a missing glyph.
        QCOMPARE(tiles.glyphFor(U'\uE000'), 0u);
        // Beyond the characters kept in a table, and beyond 16 bits.
        QCOMPARE(tiles.glyphFor(U'\U0001F600') != 0, m_font.supportsCharacter(uint(0x1F600)));
        QCOMPARE(tiles.glyphFor(U'\u20AC'),
                 m_font.glyphIndexesForString(QStringLiteral("\u20AC")).value(0));
        // Without this the comparison above would also hold if both sides were 0.
        QVERIFY(tiles.glyphFor(U'\u20AC') != 0);
        QVERIFY(tiles.glyphFor(U'ż') != 0);
        QCOMPARE(tiles.glyphFor(U'ż'), m_font.glyphIndexesForString(QStringLiteral("ż")).value(0));
    }

    void tilesDroppedWhenTheStyleChanges_data()
    {
        // Each case changes one thing against the style the test sets first: 11 pixels, kText,
        // ratio 1.
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("another font size") << 13 << kText << qreal(1);
        QTest::newRow("another text colour") << 11 << QColor(Qt::yellow) << qreal(1);
        QTest::newRow("another pixel ratio") << 11 << kText << qreal(2);
    }
    void tilesDroppedWhenTheStyleChanges()
    {
        QFETCH(int, pixelSize);
        QFETCH(QColor, text);
        QFETCH(qreal, ratio);
        RowPainter rows;
        QVERIFY(rows.setStyle(m_font, kText, kBackground, m_ascent, m_lineHeight, 1));
        rows.begin(kWidth);
        for (const Glyph &glyph : layOut(m_font, QStringLiteral("OK"), 4))
            QVERIFY(rows.addGlyph(glyph.index, glyph.x));
        // Two different glyphs, each added once, make two tiles.
        QCOMPARE(rows.tiles().tileCount(), 2);
        // Setting the same style again must keep the tiles; only a changed style drops them.
        QVERIFY(rows.setStyle(m_font, kText, kBackground, m_ascent, m_lineHeight, 1));
        QCOMPARE(rows.tiles().tileCount(), 2);

        const QRawFont font = consoleFont(pixelSize);
        QVERIFY(rows.setStyle(font, text, kBackground, font.ascent(), m_lineHeight, ratio));
        QCOMPARE(rows.tiles().tileCount(), 0);
        // And the new tiles are drawn in the new style.
        const quint32 glyph = font.glyphIndexesForString(QStringLiteral("W")).value(0);
        const GlyphTiles::Tile &tile = rows.tiles().tile(glyph, 0);
        const QRectF box = font.boundingRect(glyph);
        // The tile is measured in device pixels and the font's box in logical ones. A box 10.4
        // wide at ratio 2 is 20.8, so tile widths from 19 to 22 pass; the slack is for rounding
        // and fringes.
        QVERIFY(std::abs(tile.width - box.width() * ratio) <= 2);
        const quint32 *pixels = rows.tiles().pixels(tile);
        QRgb brightest = 0;
        // Rows of a tile lie stride pixels apart, so stride * height covers all of them. Comparing
        // whole QRgb values as numbers finds the fullest coverage because one colour over black
        // raises its channels together.
        for (int i = 0; i < tile.stride * tile.height; ++i)
            brightest = std::max(brightest, pixels[i]);
        // A fully covered pixel has exactly the text colour; a tile left from the old style would
        // show the old one.
        QCOMPARE(brightest, text.rgb());
    }

    void tilesStayBounded()
    {
        // Far fewer than the loop below asks for, which is 26 letters in every phase, so the limit
        // is reached many times over.
        constexpr int kCap = 12;
        GlyphTiles tiles(kCap);
        tiles.setStyle(m_font, kText, kBackground, m_ascent, 1);
        const QList<quint32> glyphs =
            m_font.glyphIndexesForString(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
        // Held by value, so the comparison after the loop does not depend on which tiles are still
        // kept.
        const GlyphTiles::Tile first = tiles.tile(glyphs[0], 1);
        for (quint32 glyph : glyphs) {
            for (int phase = 0; phase < GlyphTiles::kPhases; ++phase) {
                tiles.tile(glyph, phase);
                // Checked after every request, as the limit must hold at each moment and not just
                // at the end.
                QVERIFY(tiles.tileCount() <= kCap);
            }
        }
        // A tile drawn again after starting over is the same as before.
        const GlyphTiles::Tile again = tiles.tile(glyphs[0], 1);
        QCOMPARE(again.width, first.width);
        QCOMPARE(again.height, first.height);
        QCOMPARE(again.left, first.left);
        QCOMPARE(again.top, first.top);
    }
};

QTEST_MAIN(TestRowPainter)
#include "tst_rowpainter.moc"
