// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "console/consoleview.h"
#include "link/consolebuffer.h"
#include "link/linetimes.h"

#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <memory>

Q_DECLARE_METATYPE(QList<QByteArray>)

// What the console view leaves on screen while text streams in: the pixels already drawn are
// moved and only the rows that changed are painted, so the screen (the window's backing
// store) must end up exactly as a full repaint draws it, and a steady stream must not cost a
// repaint of the whole viewport.
class TestConsoleRepaint : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ConsoleBuffer> m_buffer;
    std::unique_ptr<ConsoleView> m_view;
    // The receive times of the lines, when the view shows them.
    std::unique_ptr<LineTimes> m_times;
    int m_paints = 0;
    QRegion m_painted;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_view && watched == m_view->viewport() && event->type() == QEvent::Paint) {
            ++m_paints;
            m_painted += static_cast<QPaintEvent *>(event)->region();
        }
        return QObject::eventFilter(watched, event);
    }

    // One received chunk as the console takes it, then the display sync and its paint.
    bool feedAndWaitForPaint(const QByteArray &chunk)
    {
        const int before = m_paints;
        if (m_times)
            m_times->append(m_buffer->size(), chunk,
                            m_buffer->isEmpty() ? '\0' : m_buffer->data().back(),
                            QDateTime::currentMSecsSinceEpoch());
        m_buffer->append(chunk);
        m_view->followEnd();
        return QTest::qWaitFor([&] { return m_paints > before; }, 5000);
    }

    // The viewport as the window shows it, built up paint by paint.
    QImage onScreen() const
    {
        const QRect area(m_view->viewport()->mapTo(m_view.get(), QPoint(0, 0)),
                         m_view->viewport()->size());
        return m_view->screen()
            ->grabWindow(m_view->winId(), area.x(), area.y(), area.width(), area.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // The viewport painted whole, from scratch.
    QImage repainted() const
    {
        return m_view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    int lineHeight() const { return int(std::ceil(QFontMetricsF(m_view->font()).lineSpacing())); }

private slots:
    void init()
    {
        m_buffer = std::make_unique<ConsoleBuffer>();
        m_view = std::make_unique<ConsoleView>();
        m_view->setBuffer(m_buffer.get());
        m_view->resize(500, 200);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_view->viewport()->installEventFilter(this);
        m_paints = 0;
        m_painted = QRegion();
    }
    void cleanup()
    {
        m_view.reset();
        m_buffer.reset();
        m_times.reset();
    }

    void screenMatchesFullRepaint_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QList<QByteArray> crlf;
        QList<QByteArray> cr;
        QList<QByteArray> splitLines;
        for (int i = 0; i < 24; ++i) {
            crlf += "line " + QByteArray::number(i) + " of the controller's report\r\n";
            cr += "status " + QByteArray::number(i) + " ok\r";
            // Each chunk ends inside a line, and one inside a CR LF pair.
            splitLines +=
                "tail of " + QByteArray::number(i) + "\r\nhead of the next" + (i % 2 ? "\r" : "\n");
        }
        QList<QByteArray> words;
        QList<QByteArray> solid;
        for (int i = 0; i < 36; ++i) {
            words += "temp=21.5 VIN=12.4 INP1D=1 ";
            solid += QByteArray(37, char('a' + i % 26));
        }
        QTest::newRow("CR LF lines, one a chunk") << crlf;
        QTest::newRow("CR-only lines, one a chunk") << cr;
        QTest::newRow("chunks ending inside lines and inside CR LF") << splitLines;
        QTest::newRow("unbroken words wrapping at blanks") << words;
        QTest::newRow("unbroken text without blanks") << solid;
        QTest::newRow("a burst of more than a page, then a line")
            << QList<QByteArray>{QByteArray("x\r\n").repeated(100), "after the burst\r\n"};
        // Right of the text only background is moved or painted: a long row among short
        // ones widens that, and when it has scrolled away its ink must be gone too.
        QList<QByteArray> longAmongShort{
            QByteArray("ok\r\n").repeated(20),
            QByteArray("a long line of the controller's status ").repeated(3) + "\r\n"};
        for (int i = 0; i < 30; ++i)
            longAmongShort += "ok " + QByteArray::number(i) + "\r\n";
        QTest::newRow("a long line among short ones, scrolled away") << longAmongShort;
        // Characters the console's font lacks are drawn by Qt's fallback fonts, tabs reach the
        // next stop, combining marks and joined scripts are shaped: their ink must end where
        // the row's text is measured to end.
        QList<QByteArray> wideAmongShort{
            QByteArray("ok\r\n").repeated(20),
            "\xe6\xb8\xa9\xe5\xba\xa6\xe6\xad\xa3\xe5\xb8\xb8 "
            "\xf0\x9f\x98\x80\xf0\x9f\x94\xa5\xe2\x9c\x85\t|\t\t|\r\n",
            "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 "
            "e\xcc\x81\xcc\x82\xcc\x83 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d "
            "\xe2\x80\x8b\xef\xbc\xa1\xef\xbc\xa2\r\n"};
        for (int i = 0; i < 30; ++i)
            wideAmongShort += "ok " + QByteArray::number(i) + "\r\n";
        QTest::newRow("wide characters and tabs among short lines") << wideAmongShort;
        // A character cut by a chunk's end shows as one U+FFFD a byte until its rest comes;
        // then the row changes left of where its text ended, by more than one character.
        QTest::newRow("an emoji split across chunks")
            << QList<QByteArray>{"ok\r\nstatus \xf0\x9f", "\x98", "\x80 ok\r\n", "ok\r\n"};
        QTest::newRow("CJK characters split across chunks")
            << QList<QByteArray>{"\xe6\xb8\xa9\xe5", "\xba", "\xa6 \xe6", "\xad\xa3\r\n"};
        // A row of the font's own glyphs is drawn from tiles; a character from a fallback font
        // coming into it later must leave what is drawn of the row as it was.
        QTest::newRow("fallback characters coming into a row of plain text")
            << QList<QByteArray>{"ok\r\ntemperature reading of the inputs fine",
                                 " \xe6\xb8\xa9 \xf0\x9f\x98\x80", " more\r\n", "ok\r\n"};
        QTest::newRow("short lines after a clear of long ones") << QList<QByteArray>{
            QByteArray("a long line of the controller's status report\r\n").repeated(5),
            QByteArray(), "ok\r\n", "ok\r\nok\r\n", "ok"};
        QTest::newRow("shrinking back after a clear") << QList<QByteArray>{
            QByteArray("before\r\n").repeated(30), QByteArray(), "after\r\n", "more"};
    }

    void screenMatchesFullRepaint()
    {
        QFETCH(QList<QByteArray>, chunks);
        for (const QByteArray &chunk : chunks) {
            if (chunk.isEmpty()) {
                const int before = m_paints;
                m_buffer->clear();
                if (m_times)
                    m_times->clear();
                m_view->followEnd();
                QVERIFY(QTest::qWaitFor([&] { return m_paints > before; }, 5000));
                continue;
            }
            QVERIFY(feedAndWaitForPaint(chunk));
            QVERIFY(m_view->firstVisibleRow() + m_view->pageRows() >= m_view->rowCount());
            QCOMPARE(onScreen(), repainted());
        }
    }

    // The same with the time gutter shown left of the text.
    void screenMatchesFullRepaintWithTimes_data() { screenMatchesFullRepaint_data(); }
    void screenMatchesFullRepaintWithTimes()
    {
        m_times = std::make_unique<LineTimes>();
        m_view->setLineTimes(m_times.get());
        const int before = m_paints;
        m_view->setTimesShown(true);
        QVERIFY(QTest::qWaitFor([&] { return m_paints > before; }, 5000));
        screenMatchesFullRepaint();
    }

    // What a person does while the talk goes on, with a wide row (wrapped, with tabs and
    // characters from fallback fonts) in view: afterwards the short lines stream on until the
    // wide row has scrolled away, and each frame must leave the screen as a full repaint.
    void screenMatchesFullRepaintAfterAnAction_data()
    {
        QTest::addColumn<QString>("action");
        for (const char *action :
             {"made narrower", "made wider", "made taller", "made shorter",
              "made narrower than a character", "made lower than a row", "times shown",
              "times hidden", "Up keys", "PageUp", "scroll bar dragged up and back",
              "selection dragged across the wide row", "match shown, then Ctrl+End",
              "console cleared", "font changed"})
            QTest::newRow(action) << QString::fromLatin1(action);
    }
    void screenMatchesFullRepaintAfterAnAction()
    {
        QFETCH(QString, action);
        m_times = std::make_unique<LineTimes>();
        m_view->setLineTimes(m_times.get());
        if (action == u"times hidden")
            m_view->setTimesShown(true);
        QVERIFY(feedAndWaitForPaint(QByteArray("ok\r\n").repeated(20)));
        QVERIFY(feedAndWaitForPaint(
            "\xe6\xb8\xa9\xe5\xba\xa6 wide\t|\t" +
            QByteArray("a long answer of the controller that wraps ").repeated(3) + "\r\n"));
        QVERIFY(feedAndWaitForPaint(QByteArray("ok\r\n").repeated(3)));
        const qint64 wideRow = m_view->rowCount() - 8;
        QWidget *viewport = m_view->viewport();
        m_view->activateWindow();
        m_view->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() == m_view.get());

        if (action == u"made narrower") {
            m_view->resize(330, 200);
        } else if (action == u"made wider") {
            m_view->resize(760, 200);
        } else if (action == u"made taller") {
            m_view->resize(500, 330);
        } else if (action == u"made shorter") {
            m_view->resize(500, 110);
        } else if (action == u"made narrower than a character") {
            m_view->resize(m_view->width() - m_view->viewport()->width() + 9, 200);
            QCOMPARE(m_view->viewport()->width(), 9);
        } else if (action == u"made lower than a row") {
            m_view->resize(500, m_view->height() - m_view->viewport()->height() + 10);
            QCOMPARE(m_view->viewport()->height(), 10);
        } else if (action.startsWith(u"times")) {
            m_view->setTimesShown(action == u"times shown");
        } else if (action == u"Up keys") {
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        } else if (action == u"PageUp") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
        } else if (action == u"scroll bar dragged up and back") {
            QScrollBar *bar = m_view->verticalScrollBar();
            QStyleOptionSlider option;
            option.initFrom(bar);
            option.orientation = bar->orientation();
            option.minimum = bar->minimum();
            option.maximum = bar->maximum();
            option.sliderPosition = bar->sliderPosition();
            option.sliderValue = bar->value();
            option.singleStep = bar->singleStep();
            option.pageStep = bar->pageStep();
            const QPoint slider =
                bar->style()
                    ->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar)
                    .center();
            QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, slider);
            QTest::mouseMove(bar, slider - QPoint(0, 30));
            QTRY_VERIFY(m_view->firstVisibleRow() < wideRow);
            QTRY_COMPARE(onScreen(), repainted());
            QTest::mouseMove(bar, slider - QPoint(0, 10));
            QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, slider - QPoint(0, 10));
        } else if (action == u"selection dragged across the wide row") {
            const int wideY = 4 + int(wideRow - m_view->firstVisibleRow()) * lineHeight();
            QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier,
                              QPoint(20, wideY - lineHeight() / 2));
            QTest::mouseMove(viewport, QPoint(200, wideY + 3 * lineHeight() / 2));
            QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier,
                                QPoint(200, wideY + 3 * lineHeight() / 2));
            QVERIFY(m_view->hasSelection());
        } else if (action == u"match shown, then Ctrl+End") {
            m_view->showMatch(m_view->rowStart(wideRow), m_view->rowStart(wideRow) + 6);
        } else if (action == u"console cleared") {
            m_buffer->clear();
            m_times->clear();
            m_view->followEnd();
        } else if (action == u"font changed") {
            QFont font = m_view->font();
            font.setPixelSize(15);
            m_view->setFont(font);
        }
        QTRY_COMPARE(onScreen(), repainted());

        const int lines = m_view->pageRows() + 4;
        for (int i = 0; i < lines; ++i) {
            if (i == 3 && m_view->isFollowHeld()) {
                // Back to the end by hand: the talk is followed again.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
                QVERIFY(!m_view->isFollowHeld());
                QTRY_COMPARE(onScreen(), repainted());
            }
            const QByteArray line = "ok " + QByteArray::number(i) + "\r\n";
            if (m_view->isFollowHeld()) {
                // The match stays in sight: the lines pile up below it.
                QSignalSpy synced(m_view.get(), &ConsoleView::synced);
                m_times->append(m_buffer->size(), line, m_buffer->data().back(),
                                QDateTime::currentMSecsSinceEpoch());
                m_buffer->append(line);
                m_view->followEnd();
                QVERIFY(synced.count() > 0 || synced.wait(5000));
                // The first of them fills the empty row in view: its paint follows the sync.
                QTRY_COMPARE(onScreen(), repainted());
                continue;
            }
            QVERIFY(feedAndWaitForPaint(line));
            QCOMPARE(onScreen(), repainted());
        }
        QVERIFY(m_view->firstVisibleRow() + m_view->pageRows() >= m_view->rowCount());
    }

    void streamingRepaintsOnlyNewRows()
    {
        // A few pages of lines, so the view scrolls with every new one.
        QVERIFY(feedAndWaitForPaint(QByteArray("earlier line of the log\r\n").repeated(50)));
        const int height = m_view->viewport()->height();
        for (int i = 0; i < 10; ++i) {
            m_painted = QRegion();
            QVERIFY(feedAndWaitForPaint("one more line " + QByteArray::number(i) + "\r\n"));
            // The new row, and the row that was open before it: the rest is moved, not drawn.
            QVERIFY2(m_painted.boundingRect().top() >= height - 4 - 3 * lineHeight(),
                     qPrintable(QStringLiteral("painted from y=%1 of %2")
                                    .arg(m_painted.boundingRect().top())
                                    .arg(height)));
        }
        QCOMPARE(onScreen(), repainted());
    }

    // Short lines leave the rest of the width black: nothing of it is drawn again, also once
    // an answer wider than the talk (a settings dump, a framed reply) has scrolled away.
    void shortLinesRepaintOnlyWhereTheirTextIs_data()
    {
        QTest::addColumn<QList<QByteArray>>("before");
        QTest::newRow("short lines only") << QList<QByteArray>{};
        QList<QByteArray> longGone{
            QByteArray("a long answer of the controller that wraps ").repeated(4) + "\r\n"};
        for (int i = 0; i < 30; ++i)
            longGone += "ok " + QByteArray::number(i) + "\r\n";
        QTest::newRow("a long line scrolled away") << longGone;
    }
    void shortLinesRepaintOnlyWhereTheirTextIs()
    {
        QFETCH(QList<QByteArray>, before);
        QVERIFY(feedAndWaitForPaint(QByteArray("ok\r\n").repeated(50)));
        for (const QByteArray &chunk : before)
            QVERIFY(feedAndWaitForPaint(chunk));
        const int width = m_view->viewport()->width();
        const int textRight = 4 + QFontMetrics(m_view->font()).horizontalAdvance(u"ok 99"_qs);
        for (int i = 0; i < 10; ++i) {
            m_painted = QRegion();
            QVERIFY(feedAndWaitForPaint("ok " + QByteArray::number(i) + "\r\n"));
            QVERIFY2(m_painted.boundingRect().right() < textRight + 40,
                     qPrintable(QStringLiteral("painted up to x=%1 of %2, the text ends at %3")
                                    .arg(m_painted.boundingRect().right())
                                    .arg(width)
                                    .arg(textRight)));
        }
        QCOMPARE(onScreen(), repainted());
    }

    // The person looks back a few rows while the talk goes on; the next line brings the view
    // back to the end, moving the rows up, and a long row that was out of sight below comes
    // back into view in the band the move uncovers: its ink must be drawn to its end.
    void rowsScrolledBackIntoViewArePaintedWhole_data()
    {
        QTest::addColumn<bool>("byWheel");
        QTest::newRow("wheel turned back") << true;
        QTest::newRow("Up keys") << false;
    }
    void rowsScrolledBackIntoViewArePaintedWhole()
    {
        QFETCH(bool, byWheel);
        QVERIFY(feedAndWaitForPaint(QByteArray("ok\r\n").repeated(30) +
                                    "a long line of the controller's status report, v=12.4\r\n" +
                                    QByteArray("ok\r\n").repeated(2)));
        const qint64 longRow = m_view->rowCount() - 4;
        QVERIFY(m_view->firstVisibleRow() + m_view->pageRows() > longRow);
        m_view->setFocus();
        if (byWheel) {
            // Two notches up, over the text.
            const QPoint at(50, 50);
            for (int notch = 0; notch < 2; ++notch) {
                QWheelEvent wheel(at, m_view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(m_view->viewport(), &wheel);
            }
        } else {
            for (int i = 0; i < 6; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        }
        QTRY_VERIFY(m_view->firstVisibleRow() + m_view->pageRows() < longRow);
        QTRY_COMPARE(onScreen(), repainted());
        QVERIFY(feedAndWaitForPaint("ok again\r\n"));
        QVERIFY(m_view->firstVisibleRow() + m_view->pageRows() >= m_view->rowCount());
        QCOMPARE(onScreen(), repainted());
    }

    // While the person drags a selection the view stays where it is and the talk piles up
    // below it; let go, the view catches up, and the rows that came meanwhile, a long one
    // among them, come into view whole.
    void rowsThatCameDuringASelectionDragArePaintedWhole()
    {
        QVERIFY(feedAndWaitForPaint(QByteArray("ok\r\n").repeated(30)));
        QWidget *viewport = m_view->viewport();
        const QPoint from(8, 10);
        const QPoint to(30, 40);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
        const qint64 top = m_view->firstVisibleRow();
        for (const QByteArray &line :
             {QByteArray("ok\r\n"), QByteArray("ok\r\n"),
              QByteArray("a long line of the controller's status report, v=12.4\r\n"),
              QByteArray("ok\r\n"), QByteArray("ok\r\n")}) {
            // Each line comes with a display sync of its own, as a talk's frames bring them.
            QSignalSpy synced(m_view.get(), &ConsoleView::synced);
            m_buffer->append(line);
            m_view->followEnd();
            QVERIFY(synced.count() > 0 || synced.wait(5000));
            QTest::mouseMove(viewport, to);
            QCOMPARE(m_view->firstVisibleRow(), top);
        }
        const int before = m_paints;
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
        QVERIFY(QTest::qWaitFor([&] { return m_paints > before; }, 5000));
        QTRY_VERIFY(m_view->firstVisibleRow() + m_view->pageRows() >= m_view->rowCount());
        QVERIFY(m_view->hasSelection());
        QCOMPARE(onScreen(), repainted());
    }

    void scrollBarRepaintsOnlyWhenItsLookChanges()
    {
        // Long enough that the slider is as short as it gets and sits at the bottom.
        QVERIFY(feedAndWaitForPaint(QByteArray("line\r\n").repeated(3000)));
        QScrollBar *bar = m_view->verticalScrollBar();
        int barPaints = 0;
        struct Counter : QObject
        {
            int &count;
            explicit Counter(int &c) : count(c) {}
            bool eventFilter(QObject *, QEvent *event) override
            {
                count += event->type() == QEvent::Paint;
                return false;
            }
        } counter(barPaints);
        bar->installEventFilter(&counter);

        for (int i = 0; i < 5; ++i)
            QVERIFY(feedAndWaitForPaint("another line\r\n"));
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(barPaints, 0);

        // Scrolled away, the slider moves and is drawn where it went.
        bar->setValue(0);
        QTRY_VERIFY(barPaints > 0);
        QCOMPARE(m_view->firstVisibleRow(), 0);
    }
};

QTEST_MAIN(TestConsoleRepaint)
#include "tst_consolerepaint.moc"
