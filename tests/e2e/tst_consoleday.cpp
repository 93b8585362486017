// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "console/consoleview.h"
#include "desk.h"
#include "person.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// A day at the console against the simulator on a real pseudo-terminal: finding while the
// controller floods the line, and a running log of a long flood.
class TestConsoleDay : public QObject
{
    Q_OBJECT

private slots:
    void findWhileTheControllerFloods();
    void rawLogOfAFloodIsTheSavedConsole();
};

// The find bar is used while text pours in: the match stays in sight, the count grows with
// the text, nothing received is lost, and closing the bar follows the newest text again.
void TestConsoleDay::findWhileTheControllerFloods()
{
    Desk desk;
    QString error;
    QVERIFY2(desk.start(&error), qPrintable(error));
    desk.logIn();
    SimController &sim = desk.sim();
    auto *view = desk.find<ConsoleView>("Memo");
    auto *count = desk.find<QLabel>("FindCount");

    QSignalSpy finished(&sim, &SimController::floodFinished);
    sim.flood(20 * 1024 * 1024, 8192);
    QTRY_VERIFY(desk.console().size() > 1024 * 1024);
    // A window manager makes the window active again once the login's dialogs have closed;
    // the offscreen platform does not.
    desk.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&desk.window()));
    Person::key(Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), desk.find<QWidget>("FindText"));
    // The greeting after the login is there once; the flood's modem lines many times.
    Person::type(QStringLiteral("zalogowano"));
    QTRY_COMPARE(count->text(), QStringLiteral("1 z 1"));
    QVERIFY(view->isFollowHeld());
    QCOMPARE(view->selectedText(), QStringLiteral("Zalogowano"));
    // The match stays in sight while the flood goes on.
    QTRY_VERIFY(desk.console().size() > 4 * 1024 * 1024);
    bool inSight = false;
    for (qint64 row = view->firstVisibleRow();
         row < view->firstVisibleRow() + view->pageRows() && row < view->rowCount(); ++row)
        inSight = inSight || view->rowText(row).contains(QStringLiteral("Zalogowano"));
    QVERIFY(inSight);

    Person::retype(QStringLiteral("call ready"));
    QTRY_VERIFY(count->text().contains(QStringLiteral(" z ")));
    QTRY_VERIFY_WITH_TIMEOUT(finished.size() == 1, 120000);
    QTRY_VERIFY_WITH_TIMEOUT(sim.line().pendingBytes() == 0 &&
                                 desk.console().size() == sim.line().written().size(),
                             30000);
    QCOMPARE(desk.console(), sim.line().written());
    // Every occurrence is counted, those received after the count began included.
    const qsizetype occurrences = desk.console().count("Call Ready");
    QVERIFY(occurrences > 1);
    QTRY_VERIFY2(count->text().endsWith(QStringLiteral(" z %1").arg(occurrences)),
                 qPrintable(count->text()));
    QVERIFY(view->isFollowHeld());

    Person::key(Qt::Key_Escape, {});
    QVERIFY(!desk.find<QWidget>("ConsoleFind")->isVisible());
    QVERIFY(!view->isFollowHeld());
    desk.type("version");
    QTRY_VERIFY(desk.console().endsWith(sim.setting(SimSettings::Field::VERSION) + "\r\n"));
    QTRY_COMPARE(view->firstVisibleRow(), view->rowCount() - view->pageRows());
}

// A running log from before the first byte holds exactly what "Zapisz do pliku" saves after
// a flood of 100 MB.
void TestConsoleDay::rawLogOfAFloodIsTheSavedConsole()
{
    Desk desk;
    QString error;
    QVERIFY2(desk.start(&error), qPrintable(error));
    QTemporaryDir dir;
    const QString logPath = dir.filePath("running.log");
    desk.modal().expect(ModalAnswerer::runningLog(logPath, false));
    auto *item = desk.find<QAction>("MenuRunningLog");
    Person::chooseMenuItem(desk.window().menuBar(), item);
    QTRY_VERIFY(desk.modal().allUsed());
    QVERIFY(item->isChecked());
    desk.logIn();

    SimController &sim = desk.sim();
    QSignalSpy finished(&sim, &SimController::floodFinished);
    sim.flood(100 * 1024 * 1024, 8192);
    QTRY_VERIFY_WITH_TIMEOUT(finished.size() == 1, 300000);
    QTRY_VERIFY_WITH_TIMEOUT(sim.line().pendingBytes() == 0 &&
                                 desk.console().size() == sim.line().written().size(),
                             60000);
    QVERIFY(item->isChecked());

    const QString savePath = dir.filePath("saved.txt");
    desk.modal().expect(ModalAnswerer::saveAs(savePath));
    Person::chooseMenuItem(desk.window().menuBar(), desk.find<QAction>("MenuItem8"));
    QTRY_VERIFY(desk.modal().allUsed());
    QFile log(logPath);
    QFile saved(savePath);
    QVERIFY(log.open(QIODevice::ReadOnly) && saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.size() > 100 * 1024 * 1024);
    QCOMPARE(log.size(), saved.size());
    QVERIFY2(log.readAll() == saved.readAll(), "the log differs from the saved console");
    QCOMPARE(desk.modal().unexpected(), 0);
}

QTEST_MAIN(TestConsoleDay)
#include "tst_consoleday.moc"
