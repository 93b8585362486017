// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "console/consolesearch.h"
#include "console/consoleview.h"
#include "console/findbar.h"
#include "link/consolebuffer.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

// The find bar under a console of many megabytes, searched a slice a step: the keys a person
// presses while the search runs.
class TestFindBar : public QObject
{
    Q_OBJECT

private slots:
    void escapeStopsTheSearchThenClosesTheBar()
    {
        ConsoleBuffer buffer;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *view = new ConsoleView(&window);
        auto *bar = new FindBar(&window);
        layout->addWidget(view);
        layout->addWidget(bar);
        view->setBuffer(&buffer);
        bar->attach(view, &buffer);
        window.resize(700, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        buffer.append(QByteArray(64 << 20, 'x') + " ALARM");
        bar->search()->setStepBudget(0); // one slice a step: the search outlasts the keys
        bar->open();
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("FindText"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("alarm"));
        QVERIFY(bar->search()->isRunning());
        auto *count = bar->findChild<QLabel *>(QStringLiteral("FindCount"));
        QTRY_VERIFY(count->text().startsWith(QStringLiteral("szukam… ")));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!bar->search()->isRunning());
        QCOMPARE(count->text(), QStringLiteral("przerwano"));
        QVERIFY(bar->isVisible());

        // Enter searches again, to the end this time.
        bar->search()->setStepBudget(ConsoleSearch::kStepMs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(count->text(), QStringLiteral("1 z 1"), 20000);
        QCOMPARE(view->selectedText(), QStringLiteral("ALARM"));
        QVERIFY(view->isFollowHeld());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        QVERIFY(!view->isFollowHeld());
        QCOMPARE(QApplication::focusWidget(), view);
    }
};

QTEST_MAIN(TestFindBar)
#include "tst_findbar.moc"
