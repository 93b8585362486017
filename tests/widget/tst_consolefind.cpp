// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/tformprogram.h"
#include "console/consoleview.h"
#include "console/findbar.h"
#include "modalanswerer.h"
#include "person.h"
#include "pseudoterminal.h"
#include "windowonline.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

// Find in the console of the real window, fed through a real pseudo-terminal; every key goes
// to the focused window as a person's would.
class TestConsoleFind : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keysFindNextAndPrevious();
    void menuItemOpensTheBar();
    void matchHoldsTheViewUntilClosed();
    void scrollingToTheEndByHandFollowsAgain();
    void closingShowsTheNewestTextAtOnce();
    void caseOptionAndNotFound();

private:
    template <typename T = QWidget> T *child(const char *name) const
    {
        return m_desk->child<T>(name);
    }
    ConsoleView *view() const { return child<ConsoleView>("Memo"); }
    QString count() const { return child<QLabel>("FindCount")->text(); }
    // Lines "line N ok", and "line N ALARM" for the lines given; waits until all are shown.
    void receiveLines(int from, int to, const QList<int> &alarms);
    // Whether a visible row holds the text.
    bool visibleRowHolds(const QString &text) const;
    bool followsTheEnd() const
    {
        return view()->firstVisibleRow() == view()->rowCount() - view()->pageRows();
    }

    std::unique_ptr<WindowOnLine> m_desk;
    TFormProgram *m_window = nullptr;
};

void TestConsoleFind::init()
{
    m_desk = std::make_unique<WindowOnLine>();
    QVERIFY(m_desk->start());
    m_window = &m_desk->window();
    Person::click(child("OpenComBtn"));
    QVERIFY(m_window->link().isOpen());
}

void TestConsoleFind::cleanup()
{
    QCOMPARE(m_desk->modal().unexpected(), 0);
    m_desk.reset();
}

void TestConsoleFind::receiveLines(int from, int to, const QList<int> &alarms)
{
    QByteArray text;
    for (int i = from; i < to; ++i)
        text += "line " + QByteArray::number(i) + (alarms.contains(i) ? " ALARM\r\n" : " ok\r\n");
    const qsizetype expected = m_window->consoleBuffer().size() + text.size();
    m_desk->pty().write(text);
    QTRY_COMPARE(m_window->consoleBuffer().size(), expected);
    // The view shows the newest text with its next frame.
    if (!view()->isFollowHeld())
        QTRY_VERIFY(followsTheEnd());
}

bool TestConsoleFind::visibleRowHolds(const QString &text) const
{
    const qint64 top = view()->firstVisibleRow();
    for (qint64 row = top; row < top + view()->pageRows() && row < view()->rowCount(); ++row)
        if (view()->rowText(row).contains(text))
            return true;
    return false;
}

// Ctrl+F, the text typed, Enter, Shift+Enter and F3 as keys; Escape closes.
void TestConsoleFind::keysFindNextAndPrevious()
{
    receiveLines(0, 200, {10, 100, 190});
    auto *bar = child<FindBar>("ConsoleFind");
    QVERIFY(!bar->isVisible());
    Person::key(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar->isVisible());
    QCOMPARE(QApplication::focusWidget(), child("FindText"));

    // The view shows the newest lines: the first match is the one in sight.
    Person::type(QStringLiteral("alarm"));
    QCOMPARE(count(), QStringLiteral("3 z 3"));
    QVERIFY(visibleRowHolds("line 190 ALARM"));
    QCOMPARE(view()->selectedText(), QStringLiteral("ALARM"));

    Person::key(Qt::Key_Return);
    QCOMPARE(count(), QStringLiteral("1 z 3"));
    QVERIFY(visibleRowHolds("line 10 ALARM"));
    Person::key(Qt::Key_Return);
    QCOMPARE(count(), QStringLiteral("2 z 3"));
    QVERIFY(visibleRowHolds("line 100 ALARM"));
    Person::key(Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(count(), QStringLiteral("1 z 3"));
    Person::key(Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(count(), QStringLiteral("3 z 3"));
    Person::key(Qt::Key_F3);
    QCOMPARE(count(), QStringLiteral("1 z 3"));
    Person::key(Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(count(), QStringLiteral("3 z 3"));
    const qint64 matchStart = view()->selectionStart();
    QCOMPARE(m_window->consoleBuffer().data().mid(matchStart, 5), QByteArray("ALARM"));
    QVERIFY(m_window->consoleBuffer().data().mid(matchStart - 9, 9) == "line 190 ");

    // F3 also works with the focus in the console.
    Person::click(view()->viewport());
    Person::key(Qt::Key_F3);
    QCOMPARE(count(), QStringLiteral("1 z 3"));

    Person::click(child("FindText"));
    Person::key(Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    QCOMPARE(QApplication::focusWidget(), view());
    // The console kept everything.
    QCOMPARE(m_window->consoleBuffer().data().count("ALARM"), 3);

    // Opened again, the bar holds the last text, all of it selected: typing replaces it.
    Person::key(Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(child<QLineEdit>("FindText")->selectedText(), QStringLiteral("alarm"));
    Person::type(QStringLiteral("line 10"));
    Person::key(Qt::Key_Return);
    QCOMPARE(child<QLineEdit>("FindText")->text(), QStringLiteral("line 10"));
    QVERIFY(count().endsWith(QStringLiteral(" z 11"))); // line 10, 100 to 109
}

void TestConsoleFind::menuItemOpensTheBar()
{
    auto *item = child<QAction>("MenuFind");
    QCOMPARE(item->text(), QStringLiteral("Znajdź..."));
    QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    Person::chooseMenuItem(m_window->menuBar(), item);
    QVERIFY(child("ConsoleFind")->isVisible());
    QCOMPARE(QApplication::focusWidget(), child("FindText"));
    QCOMPARE(child<QCheckBox>("FindCaseSensitive")->text(),
             QStringLiteral("Uwzględniaj wielkość liter"));
}

// While a match is shown new text keeps coming, counted, and the view stays on the match;
// closing the bar follows the newest text again.
void TestConsoleFind::matchHoldsTheViewUntilClosed()
{
    receiveLines(0, 100, {5});
    Person::key(Qt::Key_F, Qt::ControlModifier);
    Person::type(QStringLiteral("ALARM"));
    QCOMPARE(count(), QStringLiteral("1 z 1"));
    QVERIFY(visibleRowHolds("line 5 ALARM"));
    const qint64 top = view()->firstVisibleRow();

    receiveLines(100, 300, {250});
    QCOMPARE(view()->firstVisibleRow(), top);
    QVERIFY(visibleRowHolds("line 5 ALARM"));
    QCOMPARE(count(), QStringLiteral("1 z 2"));

    Person::key(Qt::Key_Escape);
    QTRY_VERIFY(followsTheEnd());
    receiveLines(300, 310, {});
    QTRY_VERIFY(followsTheEnd());
    QVERIFY(visibleRowHolds("line 309 ok"));
}

void TestConsoleFind::scrollingToTheEndByHandFollowsAgain()
{
    receiveLines(0, 100, {5});
    Person::key(Qt::Key_F, Qt::ControlModifier);
    Person::type(QStringLiteral("ALARM"));
    QVERIFY(visibleRowHolds("line 5 ALARM"));
    receiveLines(100, 120, {});
    QVERIFY(visibleRowHolds("line 5 ALARM"));

    // Ctrl+End in the console, as a person goes back to the newest text; the bar stays.
    Person::click(view()->viewport());
    Person::key(Qt::Key_End, Qt::ControlModifier);
    QTRY_VERIFY(followsTheEnd());
    receiveLines(120, 140, {});
    QTRY_VERIFY(followsTheEnd());
    QVERIFY(visibleRowHolds("line 139 ok"));
    QVERIFY(child("ConsoleFind")->isVisible());
    // Escape with the focus in the console closes the bar too.
    QCOMPARE(QApplication::focusWidget(), view());
    Person::key(Qt::Key_Escape);
    QTRY_VERIFY(!child("ConsoleFind")->isVisible());
}

// Escape is the person's own key: the newest text is shown at once, not with the next frame of
// the talk that goes on.
void TestConsoleFind::closingShowsTheNewestTextAtOnce()
{
    receiveLines(0, 100, {5});
    Person::key(Qt::Key_F, Qt::ControlModifier);
    Person::type(QStringLiteral("ALARM"));
    QVERIFY(visibleRowHolds("line 5 ALARM"));
    QSignalSpy synced(view(), &ConsoleView::synced);
    m_desk->pty().write("more talk\r\n");
    QVERIFY(synced.wait()); // the console has just shown a chunk
    synced.clear();
    Person::key(Qt::Key_Escape);
    QVERIFY(!child("ConsoleFind")->isVisible());
    QVERIFY(!synced.isEmpty());
    QVERIFY(followsTheEnd());
}

void TestConsoleFind::caseOptionAndNotFound()
{
    receiveLines(0, 60, {3});
    m_desk->pty().write("\xff\xfe"
                        "alarm\xc3\r\n"); // invalid UTF-8 around a match
    QTRY_VERIFY(m_window->consoleBuffer().data().endsWith("\xc3\r\n"));
    QTRY_VERIFY(followsTheEnd());
    Person::key(Qt::Key_F, Qt::ControlModifier);
    Person::type(QStringLiteral("alarm"));
    QCOMPARE(count(), QStringLiteral("2 z 2"));
    Person::clickMark(child<QAbstractButton>("FindCaseSensitive"));
    QCOMPARE(count(), QStringLiteral("1 z 1"));
    QCOMPARE(m_window->consoleBuffer().data().mid(view()->selectionStart(), 5),
             QByteArray("alarm"));
    Person::click(child("FindText"));
    Person::type(QStringLiteral("x"));
    QCOMPARE(count(), QStringLiteral("nie znaleziono"));
    // With nothing found the newest text is followed.
    receiveLines(60, 80, {});
    QTRY_VERIFY(followsTheEnd());
}

QTEST_MAIN(TestConsoleFind)
#include "tst_consolefind.moc"
