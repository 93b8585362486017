// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "console/consoleview.h"
#include "link/consolebuffer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <memory>

// The console view over a buffer fed chunk by chunk, as the serial link feeds it.
class TestConsoleView : public QObject
{
    Q_OBJECT

private:
    // Declared before the view, so it is destroyed after it if cleanup() has not run: the view is
    // given a bare pointer to this buffer.
    std::unique_ptr<ConsoleBuffer> m_buffer;
    std::unique_ptr<ConsoleView> m_view;

    // followEnd() runs after each chunk, not once at the end, so the view lays out rows with a
    // break or a character still half received. That is what the split-chunk cases depend on.
    void feed(const QList<QByteArray> &chunks)
    {
        for (const QByteArray &chunk : chunks) {
            m_buffer->append(chunk);
            m_view->followEnd();
        }
    }
    // Reads the laid-out rows without their line breaks. A wrapped line gives several entries, so
    // joining them with nothing in between gives back the text minus its breaks.
    QStringList rows() const
    {
        QStringList result;
        for (qint64 row = 0; row < m_view->rowCount(); ++row)
            result.append(m_view->rowText(row));
        return result;
    }
    // Line breaks normalised to "\n", as the view copies them.
    static QString decoded(const QByteArray &bytes)
    {
        QString text = QString::fromUtf8(bytes);
        // The pair has to go first. Replacing lone CRs before it would turn "\r\n" into "\n\n" and
        // count one break twice.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
        return text;
    }
    // Text centre of a row in viewport coordinates (4 px margin).
    QWindow *window() const { return m_view->windowHandle(); }
    // The row is counted from the top of the viewport, not of the buffer, so this fits buffer rows
    // only while the view is not scrolled. With a line height of 13, row 1 gives y = 4 + 13 + 6 =
    // 23.
    QPoint rowPoint(int row, int x) const
    {
        const int lineHeight = int(std::ceil(QFontMetricsF(m_view->font()).lineSpacing()));
        return QPoint(x, 4 + row * lineHeight + lineHeight / 2);
    }

private slots:
    // Runs before each test function and each data row, so every case starts with an empty buffer
    // and a new view. A failed check here skips the case, so no test grabs or clicks a window that
    // never appeared.
    void init()
    {
        m_buffer = std::make_unique<ConsoleBuffer>();
        m_view = std::make_unique<ConsoleView>();
        m_view->setBuffer(m_buffer.get());
        m_view->resize(700, 232);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }
    void cleanup()
    {
        // The view goes first because it still refers to the buffer.
        m_view.reset();
        m_buffer.reset();
    }

    void rowBreaks_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("LF") << QList<QByteArray>{"ab\ncd"} << QStringList{"ab", "cd"};
        QTest::newRow("CR LF") << QList<QByteArray>{"ab\r\ncd"} << QStringList{"ab", "cd"};
        QTest::newRow("CR alone") << QList<QByteArray>{"ab\rcd"} << QStringList{"ab", "cd"};
        QTest::newRow("CR LF split across chunks")
            << QList<QByteArray>{"ab\r", "\ncd"} << QStringList{"ab", "cd"};
        QTest::newRow("CR at chunk end, then text")
            << QList<QByteArray>{"ab\r", "cd"} << QStringList{"ab", "cd"};
        // A CR pairs only with an LF directly after it: the first CR is a break alone, the second
        // CR and the LF make one more, leaving one empty row between.
        QTest::newRow("CR then CR LF is two breaks")
            << QList<QByteArray>{"a\r\r\nb"} << QStringList{"a", "", "b"};
        // The pairing works in one order only. The LF has already ended its row when the CR comes,
        // so the CR ends another, empty one.
        QTest::newRow("LF CR is two breaks")
            << QList<QByteArray>{"a\n\rb"} << QStringList{"a", "", "b"};
        QTest::newRow("break at the end leaves an empty last row")
            << QList<QByteArray>{"ab\r\n"} << QStringList{"ab", ""};
        // C4 85 encodes U+0105. Decoding each chunk alone would give two replacement characters in
        // place of one letter, so the unfinished byte has to be joined with the next chunk.
        QTest::newRow("two-byte character split across chunks")
            << QList<QByteArray>{"a\xc4", "\x85z"} << QStringList{QStringLiteral("a\u0105z")};
        QTest::newRow("three-byte character in three chunks")
            << QList<QByteArray>{"\xe2", "\x82", "\xac\n"}
            << QStringList{QStringLiteral("\u20ac"), ""};
        QTest::newRow("invalid bytes show as U+FFFD")
            << QList<QByteArray>{"a\xff\xc0z"} << QStringList{QStringLiteral("a\ufffd\ufffdz")};
        // E2 82 begins a three-byte character that the LF cuts short. The LF must still break the
        // row, and each of the two stranded bytes shows as its own U+FFFD.
        QTest::newRow("character cut off by a line break")
            << QList<QByteArray>{"a\xe2\x82\nb"}
            << QStringList{QStringLiteral("a\ufffd\ufffd"), "b"};
        // The lengths are explicit because a plain literal would end at the NUL. There are 8 bytes
        // with the LF, and 7 characters are expected in the row once the break is taken off.
        QTest::newRow("NUL and escape bytes stay in the row")
            << QList<QByteArray>{QByteArray("a\0b\x1b[0m\n", 8)}
            << QStringList{QString::fromLatin1("a\0b\x1b[0m", 7), ""};
    }

    void rowBreaks()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, expected);
        feed(chunks);
        QCOMPARE(rows(), expected);
    }

    void textShowsOnlyWhileThereIsText()
    {
        // Nothing but the black background while empty; green text once there is text.
        auto count = [this](auto predicate) {
            // grab() paints the viewport anew on each call, so a QTRY macro around count() looks
            // at a fresh picture on every attempt.
            const QImage image = m_view->viewport()->grab().toImage();
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += predicate(QColor(image.pixel(x, y)));
            return n;
        };
        // Equal channels above 40 mean a neutral colour clearly brighter than the black
        // background.
        auto grey = [](const QColor &c) {
            return c.red() > 40 && c.red() == c.green() && c.green() == c.blue();
        };
        // Smoothed glyph edges between black and pure green keep red and blue at 0, so they count
        // too once green passes 40.
        auto green = [](const QColor &c) {
            return c.green() > 40 && c.red() == 0 && c.blue() == 0;
        };
        QCOMPARE(count(grey), 0);
        QCOMPARE(count(green), 0);

        feed({"Ala ma psa"});
        QTRY_VERIFY(count(green) > 0);
        QCOMPARE(count(grey), 0);

        m_buffer->clear();
        m_view->followEnd();
        QTRY_COMPARE(count(green), 0);
    }

    // Rows drawn before a change of colours or font must not leave their look to the rows
    // drawn after it.
    void rowsTakeTheViewsColours_data()
    {
        QTest::addColumn<QColor>("base");
        QTest::addColumn<QColor>("text");
        QTest::newRow("green on black, as it starts") << QColor(Qt::black) << QColor(0, 128, 0);
        QTest::newRow("yellow on black") << QColor(Qt::black) << QColor(Qt::yellow);
        QTest::newRow("black on white") << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("white on dark blue") << QColor(0, 0, 96) << QColor(Qt::white);
    }
    void rowsTakeTheViewsColours()
    {
        QFETCH(QColor, base);
        QFETCH(QColor, text);
        const QByteArray reply = "+CSQ: 21,0 OK lIlI1|HhMmWw Zażółć gęślą jaźń";
        feed({reply + "\r\n" + reply});
        auto image = [this] {
            // RGB32 has no transparency, so the channels read below are the colours as shown.
            return m_view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        image(); // painted once in the colours it starts with

        QPalette palette = m_view->viewport()->palette();
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::Text, text);
        m_view->viewport()->setPalette(palette);
        const QImage shown = image();

        // Every pixel lies between the background and the text colour, and glyph stems show
        // the text colour itself.
        auto between = [](int value, int a, int b) {
            // The slack of 2 allows for rounding when glyph edges are blended.
            return value >= std::min(a, b) - 2 && value <= std::max(a, b) + 2;
        };
        int textPixels = 0;
        int strayPixels = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = QColor(shown.pixel(x, y));
                // This count catches old colours that the range check below lets through. With
                // yellow on black, a leftover (0, 128, 0) lies within every channel's range, but
                // it is not near yellow, so rows still drawn in it would leave too few text
                // pixels.
                if (std::abs(c.red() - text.red()) <= 24 &&
                    std::abs(c.green() - text.green()) <= 24 &&
                    std::abs(c.blue() - text.blue()) <= 24)
                    ++textPixels;
                // With white on (0, 0, 96), blue may run from 94 to 257, so a leftover pixel of
                // (0, 128, 0) is stray because its blue is 0.
                if (!between(c.red(), base.red(), text.red()) ||
                    !between(c.green(), base.green(), text.green()) ||
                    !between(c.blue(), base.blue(), text.blue()))
                    ++strayPixels;
            }
        }
        QVERIFY(textPixels > 20);
        QCOMPARE(strayPixels, 0);
    }

    void rowsTakeTheViewsFont()
    {
        feed({"HHHH\r\n"});
        const int lineHeight = int(std::ceil(QFontMetricsF(m_view->font()).lineSpacing()));
        // The rows of a text row that hold ink.
        auto inkHeight = [this] {
            const QImage image =
                m_view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // Starting values for an image without ink: a height of 232 would give -1 - 232 + 1 =
            // -232, which the check for small > 0 rejects.
            int top = image.height();
            int bottom = -1;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width() / 2; ++x) {
                    // qRgb() sets full alpha, and so does pixel() on an RGB32 image, so the
                    // comparison turns on colour alone.
                    if (image.pixel(x, y) != qRgb(0, 0, 0)) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
                }
            }
            return bottom - top + 1;
        };
        const int small = inkHeight();
        QVERIFY(small > 0 && small <= lineHeight);

        QFont font = m_view->font();
        // Needs a font sized in pixels: pixelSize() is -1 for one sized in points, and doubling
        // that gives no valid size.
        font.setPixelSize(font.pixelSize() * 2);
        m_view->setFont(font);
        const int large = inkHeight();
        // Glyph heights are rounded to whole pixels, hence the allowance of 2: ink 9 px high
        // before must be at least 16 px now. Rows still drawn in the old font would stay at 9.
        QVERIFY2(large >= 2 * small - 2,
                 qPrintable(QStringLiteral("%1 px high, was %2").arg(large).arg(small)));
    }

    // Random bytes, heavy in line breaks and broken UTF-8, in random chunks: select all gives
    // what Qt's own decoder makes of the whole buffer.
    void selectAllMatchesDecodedBuffer()
    {
        // The fixed seed gives the same bytes and chunk sizes on every run, so a failure can be
        // repeated.
        QRandomGenerator random(42);
        const char alphabet[] = "ab \r\n\t\xc4\x85\xe2\x82\xac\xf0\x9f\x98\x80\xff\x80";
        QByteArray all;
        while (all.size() < 50000) {
            QByteArray chunk;
            // Chunks of 1 to 64 bytes often end inside a character or between CR and LF. The loop
            // stops at 50000 bytes or slightly more, 50063 at most.
            const int size = 1 + random.bounded(64);
            for (int i = 0; i < size; ++i)
                chunk += alphabet[random.bounded(int(sizeof alphabet) - 1)];
            all += chunk;
            feed({chunk});
        }
        m_view->selectAll();
        // The expected text is decoded in one go while the view was fed in pieces, so any state
        // lost at a chunk boundary shows up as a difference.
        QCOMPARE(m_view->selectedText(), decoded(all));
        // Rows hold every character once, in order (wrapped rows have no break between).
        QCOMPARE(rows().join(QString()), decoded(all).remove(u'\n'));

        // A selection starting between the CR and LF of one break does not double it.
        m_buffer->clear();
        feed({"ab\r\ncd"});
        // The offsets are a 0, b 1, CR 2, LF 3, c 4, d 5, with the end excluded. The range 3 to 6
        // holds the LF but not its CR and gives no break; 1 to 3 holds b and the CR and gives the
        // whole break.
        m_view->setSelection(3, 6);
        QCOMPARE(m_view->selectedText(), QStringLiteral("cd"));
        m_view->setSelection(1, 3);
        QCOMPARE(m_view->selectedText(), QStringLiteral("b\n"));
    }

    void copyPutsSelectionOnClipboard()
    {
        QGuiApplication::clipboard()->clear();
        // Copying with nothing selected must leave the cleared clipboard empty.
        m_view->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());

        feed({"first\r\n", "second \xc5\x82\r", "third"});
        m_view->selectAll();
        m_view->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("first\nsecond \u0142\nthird"));

        // Ctrl+C on the focused view does the same, the key coming to the window as a
        // keyboard's does.
        QGuiApplication::clipboard()->clear();
        m_view->setSelection(0, 5);
        m_view->activateWindow();
        // Key events sent to the window reach the view through the keyboard focus, so the window
        // has to be active first.
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        QTest::keyClick(window(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("first"));
    }

    void mouseSelects()
    {
        feed({"hello world\r\nsecond line\r\n"});
        QWidget *viewport = m_view->viewport();
        const int right = viewport->width() - 2;

        // The mouse acts on the window at a point of the viewport, as a pointer's does.
        const auto at = [&](QPoint point) { return viewport->mapTo(m_view.get(), point); };
        // x = 1 falls in the margin left of the text and counts as the start of the row. The far
        // end lies beyond the last character and stops before the row's break, so the selection
        // has no trailing "\n".
        QTest::mousePress(window(), Qt::LeftButton, {}, at(rowPoint(0, 1)));
        QTest::mouseMove(window(), at(rowPoint(1, right)));
        QTest::mouseRelease(window(), Qt::LeftButton, {}, at(rowPoint(1, right)));
        QCOMPARE(m_view->selectedText(), QStringLiteral("hello world\nsecond line"));

        // Besides dropping the selection, this click sets the anchor at the start of row 1, from
        // which the Shift+click below extends.
        QTest::mouseClick(window(), Qt::LeftButton, {}, at(rowPoint(1, 1)));
        QVERIFY(!m_view->hasSelection());
        QTest::mouseClick(window(), Qt::LeftButton, Qt::ShiftModifier, at(rowPoint(1, right)));
        QCOMPARE(m_view->selectedText(), QStringLiteral("second line"));

        // Double-click on "second": that word only.
        QTest::mouseDClick(window(), Qt::LeftButton, {}, at(rowPoint(1, 10)));
        QCOMPARE(m_view->selectedText(), QStringLiteral("second"));

        // The click gave the view the keyboard focus.
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        // Unlike the drag, select all takes in the final line break.
        QCOMPARE(m_view->selectedText(), QStringLiteral("hello world\nsecond line\n"));
    }

    void followEndShowsNewestRow()
    {
        QScrollBar *bar = m_view->verticalScrollBar();
        for (int i = 0; i < 10000; ++i)
            feed({QByteArray::number(i) + "\r\n"});
        // The scroll bar may catch up only when events are processed, so this waits. The bound is
        // loose because the maximum falls short of the row count by about a page.
        QTRY_VERIFY(bar->maximum() > 9000);
        QCOMPARE(bar->value(), bar->maximum());
        // The last break leaves an empty row after "9999", so the newest text is in the last row
        // but one.
        QCOMPARE(m_view->rowText(m_view->rowCount() - 2), QStringLiteral("9999"));

        // The user scrolls away; the next change brings the end back.
        bar->setValue(0);
        QCOMPARE(m_view->firstVisibleRow(), 0);
        // Without a break this text fills the empty last row, so it is found at rowCount() - 1
        // below.
        feed({"more"});
        QTRY_COMPARE(bar->value(), bar->maximum());
        QCOMPARE(m_view->rowText(m_view->rowCount() - 1), QStringLiteral("more"));
        const int visible = m_view->viewport()->height() / 13;
        QVERIFY(m_view->firstVisibleRow() + visible >= m_view->rowCount() - 1);
    }

    // Text that comes in frames of its own (the link paces a steady talk) is shown with each
    // frame: once the timer has caught up with a burst, the next change scrolls at once.
    void changeAfterTimersSyncShowsAtOnce()
    {
        // True when the page ends exactly at the last row: with 41 rows and a page of 17, the
        // first visible row must be 24. It needs at least a page of rows, as otherwise the
        // difference is negative.
        const auto atEnd = [this] {
            return m_view->firstVisibleRow() == m_view->rowCount() - m_view->pageRows();
        };
        for (int i = 0; i < 40; ++i)
            feed({QByteArray::number(i) + "\r\n"});
        // Processes events until the burst has been shown, so that the next change starts from a
        // settled view.
        QVERIFY(QTest::qWaitFor(atEnd));
        feed({"next\r\n"});
        QVERIFY(atEnd()); // no event processed in between
        QCOMPARE(m_view->rowText(m_view->rowCount() - 2), QStringLiteral("next"));
    }

    void resizeRewraps()
    {
        QByteArray text;
        for (int i = 0; i < 300; ++i)
            text += "word" + QByteArray::number(i) + ' ';
        feed({text, "\r\nend"});
        const qint64 wideRows = m_view->rowCount();

        // The text is one long line, so a narrower view can only hold it by wrapping it into more
        // rows.
        m_view->resize(300, 232);
        QTRY_VERIFY(m_view->rowCount() > wideRows);
        // Rewrapping must neither drop the spaces at the wrap points nor repeat a character.
        QCOMPARE(rows().join(QString()), decoded(text + "end").remove(u'\n'));
        QTRY_COMPARE(m_view->verticalScrollBar()->value(), m_view->verticalScrollBar()->maximum());
        QCOMPARE(m_view->rowText(m_view->rowCount() - 1), QStringLiteral("end"));
    }

    void clearResets()
    {
        feed({QByteArray(5000, 'x') + "\r\nend"});
        // The selection is made before the clear so that the checks below can show that it does
        // not outlive the text it covered.
        m_view->selectAll();
        QTRY_VERIFY(m_view->verticalScrollBar()->maximum() > 0);

        m_buffer->clear();
        m_view->followEnd();
        // An empty buffer still has one row, with empty text, just as a trailing break leaves an
        // empty last row. Row data is checked at once, while the scroll bar is given time to
        // follow.
        QCOMPARE(m_view->rowCount(), 1);
        QCOMPARE(m_view->rowText(0), QString());
        QVERIFY(!m_view->hasSelection());
        QCOMPARE(m_view->selectedText(), QString());
        QTRY_COMPARE(m_view->verticalScrollBar()->maximum(), 0);

        feed({"again"});
        QCOMPARE(rows(), QStringList{"again"});
    }
};

// Supplies main() with the application object that widgets need. The test functions are the
// private slots, run in the order declared, with init() and cleanup() around each and the _data
// slots supplying their rows. The .moc include is needed because the Q_OBJECT class is defined in
// a source file.
QTEST_MAIN(TestConsoleView)
#include "tst_consoleview.moc"
