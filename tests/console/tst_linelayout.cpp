// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "console/lineindex.h"
#include "console/linelayout.h"

#include <QFont>
#include <QRandomGenerator>
#include <QTest>

#include <vector>

// The row index and the incremental wrapping, without a widget: widths come from the
// layout's own advances, so the cases hold for whatever font the machine resolves.
class TestLineLayout : public QObject
{
    Q_OBJECT

private:
    // Kerning is off so that a text is as wide as the sum of its characters' advances, which is
    // what widthOf computes. The size is in pixels so that it does not depend on the screen's DPI.
    static QFont consoleFont()
    {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(11);
        font.setKerning(false);
        return font;
    }
    // Goes by code points, not UTF-16 units: a character outside the BMP adds one advance, not one
    // for each surrogate half.
    static qreal widthOf(const LineLayout &layout, const QString &text)
    {
        qreal width = 0;
        for (char32_t cp : text.toUcs4())
            width += layout.advance(cp);
        return width;
    }
    // Cuts the text at the row starts. A row runs up to the start of the next one and the last row
    // up to the end of the text, so line breaks and hanging blanks stay in the row they end.
    // Starts 0 and 11 in the 16 bytes of "alpha beta gamma" give "alpha beta " and "gamma".
    static QList<QByteArray> rows(const LineLayout &layout, const QByteArray &text)
    {
        QList<QByteArray> result;
        for (qint64 row = 0; row < layout.rowCount(); ++row) {
            const qint64 end = row + 1 < layout.rowCount() ? layout.rowStart(row + 1) : text.size();
            result.append(text.mid(layout.rowStart(row), end - layout.rowStart(row)));
        }
        return result;
    }
    // The starts alone are enough to compare two layouts of the same text, as each row's end
    // follows from the next start.
    static std::vector<qint64> starts(const LineLayout &layout)
    {
        std::vector<qint64> result;
        for (qint64 row = 0; row < layout.rowCount(); ++row)
            result.push_back(layout.rowStart(row));
        return result;
    }

private slots:
    // One contract for every walk over the bytes: a character is always decoded, a sequence
    // cut off at the end included (U+FFFD), and the view counts such a tail as one byte.
    void decodingEveryTail_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // What decodeChar returns. 0 means the bytes ran out inside a sequence that more input
        // could complete; a byte that can never become valid returns 1 and is consumed.
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("shownLength");
        QTest::addColumn<uint>("codePoint");
        QTest::newRow("ascii") << QByteArray("a") << 1 << 1 << uint('a');
        // 0xc5 carries the bits 5 and 0x81 the bits 1: 5 * 64 + 1 = 0x141.
        QTest::newRow("two-byte letter") << QByteArray("\xc5\x81") << 2 << 2 << 0x141u;
        QTest::newRow("lead byte alone at the end") << QByteArray("\xc5") << 0 << 1 << 0xfffdu;
        QTest::newRow("three-byte sequence cut after two")
            << QByteArray("\xe2\x82") << 0 << 1 << 0xfffdu;
        QTest::newRow("four-byte sequence cut after three")
            << QByteArray("\xf0\x9f\x98") << 0 << 1 << 0xfffdu;
        // The literal is split because 'a' is a hex digit and would otherwise become part of the
        // escape. No later byte can complete this lead byte, so its length is 1 and not 0, and the
        // 'a' is left for the next call.
        QTest::newRow("lead byte before ascii") << QByteArray("\xc5" "a") << 1 << 1 << 0xfffdu;
        QTest::newRow("stray continuation byte") << QByteArray("\x81") << 1 << 1 << 0xfffdu;
        QTest::newRow("byte of another encoding") << QByteArray("\xb3o") << 1 << 1 << 0xfffdu;
    }
    void decodingEveryTail()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, length);
        QFETCH(int, shownLength);
        QFETCH(uint, codePoint);
        const char *begin = bytes.constData();
        const char *end = begin + bytes.size();
        char32_t cp = 0x12345; // never a decoder's answer
        QCOMPARE(LineLayout::decodeChar(begin, end, &cp), length);
        QCOMPARE(uint(cp), codePoint);
        // Set back so that the second check cannot pass on the value decodeChar left behind.
        cp = 0x12345;
        QCOMPARE(LineLayout::decodeShown(begin, end, &cp), shownLength);
        QCOMPARE(uint(cp), codePoint);
    }

    void indexAcrossBlocks()
    {
        LineIndex index;
        // 12305 rows: three times 4096 and a remainder, so that lookups cross block borders and
        // the last block is only partly filled.
        const qint64 rows = 3 * 4096 + 17;
        // Starts grow by 3 up to row 5000, which starts at 15000; row 5001 starts at 1015003,
        // after a gap of a million.
        for (qint64 row = 0; row < rows; ++row)
            index.append(row * 3 + (row > 5000 ? 1000000 : 0));
        QCOMPARE(index.count(), rows);
        QCOMPARE(index.at(4096), 4096 * 3);
        QCOMPARE(index.at(rows - 1), (rows - 1) * 3 + 1000000);
        // An offset before the first start belongs to row 0, and one past the last start, here
        // beyond 32 bits, to the last row.
        QCOMPARE(index.rowOf(-5), 0);
        QCOMPARE(index.rowOf(4096 * 3), 4096);
        // 12287 is the last byte of row 4095, which starts at 12285. It must be found in the block
        // before the one that starts at 12288.
        QCOMPARE(index.rowOf(4096 * 3 - 1), 4095);
        // 1014999 is still short of row 5001's start at 1015003, so the whole gap belongs to row
        // 5000.
        QCOMPARE(index.rowOf(5000 * 3 + 999999), 5000);
        QCOMPARE(index.rowOf(qint64(1) << 40), rows - 1);

        // The last row moving forward, also when it is the first row of a block.
        LineIndex edge;
        // Row 4096 is the only row past the border and starts at 8192.
        for (qint64 row = 0; row < 4097; ++row)
            edge.append(row * 2);
        // The start moves to 8193, so offset 8192 now falls to row 4095. A lookup that still used
        // the old start for the block would answer 4096.
        edge.setLast(4096 * 2 + 1);
        QCOMPARE(edge.last(), 4096 * 2 + 1);
        QCOMPARE(edge.rowOf(4096 * 2), 4095);
        QCOMPARE(edge.rowOf(4096 * 2 + 1), 4096);
    }

    void wrapping_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("fits"); // the longest text that must fit in one row
        QTest::addColumn<QList<QByteArray>>("expected");

        QTest::newRow("wraps after the last blank that fits")
            << QByteArray("alpha beta gamma") << QStringLiteral("alpha beta")
            << QList<QByteArray>{"alpha beta ", "gamma"};
        QTest::newRow("blanks at the wrap hang past the edge")
            << QByteArray("alpha beta      gamma") << QStringLiteral("alpha beta")
            << QList<QByteArray>{"alpha beta      ", "gamma"};
        // There is no blank to wrap after, so 25 characters split into 10, 10 and 5.
        QTest::newRow("a word wider than the row breaks anywhere")
            << QByteArray("xxxxxxxxxxxxxxxxxxxxxxxxx") << QStringLiteral("xxxxxxxxxx")
            << QList<QByteArray>{"xxxxxxxxxx", "xxxxxxxxxx", "xxxxx"};
        // The blank after "ab" is the last place to wrap, so the word starts afresh in the second
        // row and its 15 characters split into 10 and 5 there.
        QTest::newRow("a long word moves to its own row, then breaks")
            << QByteArray("ab xxxxxxxxxxxxxxx") << QStringLiteral("xxxxxxxxxx")
            << QList<QByteArray>{"ab ", "xxxxxxxxxx", "xxxxx"};
        // CR and LF together make one break and stay at the end of their row, so the rows start at
        // 0, 7 and 18.
        QTest::newRow("line breaks end rows before any wrap")
            << QByteArray("alpha\r\nbeta gamma delta") << QStringLiteral("beta gamma")
            << QList<QByteArray>{"alpha\r\n", "beta gamma ", "delta"};
        // Three characters fit, which are six bytes: the second row starts at byte 6, never
        // between the two bytes of a character.
        QTest::newRow("two-byte characters are measured whole")
            << QByteArray("\xc4\x85\xc4\x85\xc4\x85\xc4\x85\xc4\x85")
            << QStringLiteral("\u0105\u0105\u0105")
            << QList<QByteArray>{"\xc4\x85\xc4\x85\xc4\x85", "\xc4\x85\xc4\x85"};
    }

    void wrapping()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, fits);
        QFETCH(QList<QByteArray>, expected);

        LineLayout layout(consoleFont());
        // Room for `fits` but not for one more narrow character.
        layout.setWidth(widthOf(layout, fits) + 0.5);
        layout.update(text);
        QCOMPARE(rows(layout, text), expected);
    }

    void rowCapBoundsZeroWidthRuns()
    {
        LineLayout layout(consoleFont());
        layout.setWidth(500);
        // NUL bytes are expected to add no width, so the row width never forces a wrap and only
        // the limit in bytes can end a row. The text is three full rows long, and no empty fourth
        // row may follow.
        const QByteArray text(3 * LineLayout::kMaxRowBytes, '\0');
        layout.update(text);
        QCOMPARE(layout.rowCount(), 3);
        QCOMPARE(layout.rowStart(1), LineLayout::kMaxRowBytes);
    }

    // Whatever the chunking, the rows are those of the text laid out in one go: the state
    // kept between chunks (open row width, last blank, CR before LF, partial UTF-8) works.
    void chunkingDoesNotChangeRows()
    {
        QByteArray text;
        const char *pieces[] = {"word ",        "\r\n",
                                "\r",           "\n",
                                "\t",           "\xc5\x82\xc3\xb3",
                                "\xe2\x82\xac", "\xf0\x9f\x98\x80",
                                "\xff",         "\xe2\x82",
                                "     ",        "longwordwithoutblanks",
                                "\x1b[0m",      "x"};
        // The seed is fixed, so each run lays out the same text and a failing chunk size fails
        // again.
        QRandomGenerator random(1234);
        while (text.size() < 20000)
            text += pieces[random.bounded(int(std::size(pieces)))];

        LineLayout whole(consoleFont());
        whole.setWidth(150);
        whole.update(text);
        const std::vector<qint64> expected = starts(whole);
        // With few rows the comparison below would prove little.
        QVERIFY(expected.size() > 100);

        for (int chunk : {1, 2, 3, 7, 64}) {
            LineLayout pieces(consoleFont());
            pieces.setWidth(150);
            for (qsizetype size = 0; size < text.size();) {
                // The last step is cut to the text's size, so the final update sees exactly the
                // text that `whole` was given.
                size = std::min<qsizetype>(text.size(), size + chunk);
                // update gets all the text so far, not just the new chunk. In steps of one byte
                // the four-byte character is seen cut after one, two and three bytes before it is
                // complete.
                pieces.update(QByteArrayView(text).first(size));
            }
            QVERIFY2(starts(pieces) == expected, qPrintable(QString::number(chunk)));
        }
    }
};

QTEST_MAIN(TestLineLayout)
#include "tst_linelayout.moc"
