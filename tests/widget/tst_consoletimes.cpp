// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/tformprogram.h"
#include "console/consoleview.h"
#include "modalanswerer.h"
#include "person.h"
#include "pseudoterminal.h"
#include "windowonline.h"

#include <QAction>
#include <QDateTime>
#include <QMenuBar>
#include <QScreen>
#include <QImage>
#include <QTest>

// The receive time of every console line, in the gutter of the real window's console.
class TestConsoleTimes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void gutterShowsWhenEachLineCame();
    void linesComingOneByOneGetTheirTimesDrawn();

private:
    ConsoleView *view() const { return m_desk->child<ConsoleView>("Memo"); }
    void receive(const QByteArray &bytes);

    std::unique_ptr<WindowOnLine> m_desk;
    TFormProgram *m_window = nullptr;
};

void TestConsoleTimes::init()
{
    m_desk = std::make_unique<WindowOnLine>();
    QVERIFY(m_desk->start());
    m_window = &m_desk->window();
    Person::click(m_desk->child("OpenComBtn"));
    QVERIFY(m_window->link().isOpen());
}

void TestConsoleTimes::cleanup()
{
    QCOMPARE(m_desk->modal().unexpected(), 0);
    m_desk.reset();
}

void TestConsoleTimes::receive(const QByteArray &bytes)
{
    const qsizetype expected = m_window->consoleBuffer().size() + bytes.size();
    m_desk->pty().write(bytes);
    QTRY_COMPARE(m_window->consoleBuffer().size(), expected);
}

// Each line's time lies between just before the test wrote its first byte and just after the
// console had it; a line's later rows and the text itself hold no time.
void TestConsoleTimes::gutterShowsWhenEachLineCame()
{
    auto *item = m_desk->child<QAction>("MenuLineTimes");
    QCOMPARE(item->text(), QStringLiteral("Pokaż czas odbioru"));
    QList<QPair<qint64, qint64>> windows;
    const QByteArrayList lines{"first\r\n", "second, in two ", "chunks\r\n",
                               QByteArray(300, 'w') + "\r\n", "last"};
    for (const QByteArray &line : lines) {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        receive(line);
        windows.append({before, QDateTime::currentMSecsSinceEpoch()});
        // The next chunk comes at a later time, so that a line given another's time shows.
        QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() > windows.last().second + 5);
    }
    qint64 rowsBefore = view()->rowCount();
    Person::chooseMenuItem(m_window->menuBar(), item);
    QVERIFY(item->isChecked() && view()->timesShown());

    const auto within = [&](const QString &shown, int chunk) {
        const QTime time = QTime::fromString(shown, QStringLiteral("HH:mm:ss.zzz"));
        const QDateTime at(QDate::currentDate(), time);
        return time.isValid() && at.toMSecsSinceEpoch() >= windows.at(chunk).first &&
               at.toMSecsSinceEpoch() <= windows.at(chunk).second;
    };
    // Rows: first; second...chunks; the long line wrapped over several rows; last.
    QCOMPARE(view()->rowText(0), QStringLiteral("first"));
    QVERIFY2(within(view()->rowTimeText(0), 0), qPrintable(view()->rowTimeText(0)));
    QCOMPARE(view()->rowText(1), QStringLiteral("second, in two chunks"));
    QVERIFY2(within(view()->rowTimeText(1), 1), qPrintable(view()->rowTimeText(1)));
    QVERIFY(view()->rowTimeText(1) != view()->rowTimeText(0));
    QVERIFY2(within(view()->rowTimeText(2), 3), qPrintable(view()->rowTimeText(2)));
    const qint64 last = view()->rowCount() - 1;
    QVERIFY(last > 3); // the long line wraps, the narrower text more so with the gutter
    QVERIFY(view()->rowCount() >= rowsBefore);
    for (qint64 row = 3; row < last; ++row)
        QCOMPARE(view()->rowTimeText(row), QString());
    QCOMPARE(view()->rowText(last), QStringLiteral("last"));
    QVERIFY2(within(view()->rowTimeText(last), 4), qPrintable(view()->rowTimeText(last)));
    // The tool tip of a wrapped row gives the full date of its line.
    QCOMPARE(view()->lineDateText(last - 1).left(10),
             QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(view()->lineDateText(last - 1).mid(11), view()->rowTimeText(2));

    // A line whose first byte has not come yet has no time.
    receive("\r\n");
    ++rowsBefore;
    QCOMPARE(view()->rowText(view()->rowCount() - 1), QString());
    QCOMPARE(view()->rowTimeText(view()->rowCount() - 1), QString());

    // The text holds no times: the console's bytes are as received, and a copy is the text.
    QCOMPARE(m_window->consoleBuffer().data(), lines.join() + "\r\n");
    view()->selectAll();
    QVERIFY(!view()->selectedText().contains(view()->rowTimeText(0)));
    QVERIFY(view()->selectedText().startsWith(QStringLiteral("first\nsecond")));

    Person::chooseMenuItem(m_window->menuBar(), item);
    QVERIFY(!view()->timesShown());
    QCOMPARE(view()->rowCount(), rowsBefore);
}

// Lines that come one at a time, as a controller prints them, each get their time painted as
// they come: counted on the screen as the window's backing store holds it (a grab of the
// widget would paint it all anew and hide what the updates left out).
void TestConsoleTimes::linesComingOneByOneGetTheirTimesDrawn()
{
    Person::chooseMenuItem(m_window->menuBar(), m_desk->child<QAction>("MenuLineTimes"));
    QVERIFY(view()->timesShown());
    const auto gutterBands = [this] {
        QWidget *viewport = view()->viewport();
        const QPoint origin = viewport->mapTo(m_window, QPoint(0, 0));
        const QImage shot = m_window->screen()
                                ->grabWindow(m_window->winId(), origin.x(), origin.y(),
                                             viewport->width(), viewport->height())
                                .toImage();
        const QRgb background = shot.pixel(1, shot.height() - 2);
        int bands = 0;
        bool inked = false;
        for (int y = 0; y < shot.height(); ++y) {
            bool ink = false;
            for (int x = 2; x < 40 && !ink; ++x)
                ink = shot.pixel(x, y) != background;
            if (ink && !inked)
                ++bands;
            inked = ink;
        }
        return bands;
    };
    for (int line = 1; line <= 5; ++line) {
        receive("linia " + QByteArray::number(line) + "\r\n");
        QTRY_COMPARE(gutterBands(), line);
    }
}

QTEST_MAIN(TestConsoleTimes)
#include "tst_consoletimes.moc"
