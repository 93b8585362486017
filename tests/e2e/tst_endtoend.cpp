// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/tformprogram.h"
#include "modalanswerer.h"
#include "person.h"
#include "simcontroller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

// The real main window, offscreen, against the controller simulator over a real
// pseudo-terminal: what a person does at the desk, end to end.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void promptedLoginThenQuickCommand();
    void loginButtonThenTypedCommand();
    void pagesShowTheControllersReplies();

private:
    void click(const char *name)
    {
        auto *button = m_window->findChild<QPushButton *>(QLatin1String(name));
        QVERIFY(button);
        Person::click(button);
    }
    void showPage(int page)
    {
        Person::clickTab(m_window->findChild<QTabWidget *>("PageControl"), page);
    }
    QByteArray console() const { return m_window->consoleBuffer().data(); }

    SimController *m_sim = nullptr;
    TFormProgram *m_window = nullptr;
    ModalAnswerer *m_modal = nullptr;
};

void TestEndToEnd::init()
{
    SimOptions options;
    options.driftIntervalMs = 0; // values stay as the replies sent them
    m_sim = new SimController(options);
    QString error;
    QVERIFY2(m_sim->start(&error), qPrintable(error));
    m_window = new TFormProgram;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    Person::typeInto(m_window->findChild<QComboBox *>("ComBox"), m_sim->devicePath());
    m_modal = new ModalAnswerer;
}

void TestEndToEnd::cleanup()
{
    QCOMPARE(m_modal->unexpected(), 0);
    delete m_modal;
    delete m_window;
    delete m_sim;
}

// A command before logging in gets the code prompt; the tool asks for the code by itself.
void TestEndToEnd::promptedLoginThenQuickCommand()
{
    m_modal->expect(ModalAnswerer::button(QMessageBox::Yes)); // open the port?
    m_modal->expect(ModalAnswerer::input(QString::fromLatin1(m_sim->code())));
    click("version");
    QTRY_VERIFY(m_sim->isUnlocked());
    QCOMPARE(m_modal->seen().size(), 2);
    QCOMPARE(m_modal->seen().at(1), "Quellnode|Wprowadź kod:");
    QCOMPARE(m_window->findChild<QLabel *>("Status")->text(), "Status: połączono");
    QVERIFY(console().contains(SimController::prompt()));
    QVERIFY(!console().contains(m_sim->code())); // the code is never echoed or shown

    const qsizetype before = console().size();
    click("version");
    QTRY_VERIFY(console().size() > before && console().endsWith("\r\n"));
    QVERIFY(console().mid(before).contains("Quellnode"));
}

void TestEndToEnd::loginButtonThenTypedCommand()
{
    click("OpenComBtn");
    m_modal->expect(ModalAnswerer::input(QString::fromLatin1(m_sim->code())));
    click("zaloguj");
    QTRY_VERIFY(m_sim->isUnlocked());
    QByteArray typed;
    connect(m_sim, &SimController::commandReceived, this,
            [&](const QByteArray &line) { typed = line; });
    const qsizetype before = console().size();
    Person::typeInto(m_window->findChild<QComboBox *>("ComboBox"), "uptime");
    click("SendBtn");
    QTRY_COMPARE(typed, QByteArray("uptime"));
    QTRY_VERIFY(console().size() > before && console().endsWith("\r\n"));
    QVERIFY(m_modal->allUsed());
}

// Selecting pages asks for the settings dump, the input reading and the number list; the
// answers fill the record and the pages.
void TestEndToEnd::pagesShowTheControllersReplies()
{
    m_sim->setUnlocked(true);
    m_sim->setSetting(SimSettings::TIME, "12");
    m_sim->setSetting(SimSettings::NAME, "Pompownia");
    m_sim->setOutput(1, true);
    m_sim->setOutput(3, true);
    m_sim->setNumber(2, "+48600100200");
    click("OpenComBtn");

    showPage(0);
    auto *delay = m_window->findChild<QLineEdit *>("EdTime1");
    QTRY_COMPARE(delay->text(), "12");
    QCOMPARE(m_window->settings().text(SettingsField::NAME), "Pompownia");
    auto *grid = m_window->findChild<QTableWidget *>("StringGrid1");
    QTRY_VERIFY(grid->item(7, 5) && grid->item(7, 5)->text() == "1"); // OUT1
    for (int k = 0; k < 5; ++k)
        QCOMPARE(
            m_window->findChild<QCheckBox *>(QStringLiteral("CheckOUTItem%1").arg(k))->isChecked(),
            k == 1 || k == 3);
    QCOMPARE(grid->item(1, 1)->text(), QString::fromLatin1(m_sim->readingItems().at(0)));

    showPage(5);
    auto *list = m_window->findChild<QListWidget *>("ListBoxNumRead1");
    QTRY_COMPARE(list->count(), SimController::numberSlots);
    QCOMPARE(list->item(1)->text(), "+48600100200");
    QCOMPARE(m_modal->unexpected(), 0);
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
