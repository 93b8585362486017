// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "childbyname.h"
#include "fakecontext.h"
#include "modalanswerer.h"
#include "person.h"

#include "gui/handlers.h"
#include "panels/gsmconfigurationpage.h"
#include "panels/settingpage.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Stands for the top bar's button, which lives on the main window but belongs to the GSM page.
const QString Cuds = QStringLiteral("cuds");

// A page as the window holds it, with every button that sends: the GSM page's cuds too, in a
// window of its own beside the page and connected as the window connects it.
struct Fixture
{
    explicit Fixture(const QString &pageName)
    {
        if (pageName == QLatin1String("GsmConfiguration")) {
            auto *gsm = new GsmConfigurationPage;
            gsm->attach(&context);
            onSignal(&cuds, &QPushButton::clicked, gsm, [gsm] { gsm->cudsClick(); });
            page.reset(gsm);
        } else {
            auto *setting = new SettingPage;
            setting->attach(&context);
            page.reset(setting);
        }
        cuds.show();
        page->show();
        if (!QTest::qWaitForWindowExposed(&cuds) || !QTest::qWaitForWindowActive(page.get()))
            qFatal("the page is not on the screen");
    }

    void press(const QString &name)
    {
        if (name == Cuds) {
            Person::click(&cuds);
            return;
        }
        Person::click(childByName<QPushButton>(page.get(), name));
    }

    FakeContext context;
    std::unique_ptr<QWidget> page;
    QPushButton cuds;
};

const QList<std::pair<QString, QStringList>> Senders = {
    {QStringLiteral("GsmConfiguration"),
     {QStringLiteral("WprowadzPIN"), QStringLiteral("BtConfirm"), QStringLiteral("confirmoff"),
      QStringLiteral("gprsstart"), QStringLiteral("gprsstop"), QStringLiteral("BtAPN"), Cuds}},
    {QStringLiteral("Setting"),
     {QStringLiteral("ZmienKodAutoryzacji"), QStringLiteral("ZmienNazwe"),
      QStringLiteral("httpver10"), QStringLiteral("httpver11"), QStringLiteral("UstawURL"),
      QStringLiteral("Bthttpautosend"), QStringLiteral("reseton"), QStringLiteral("resetoff"),
      QStringLiteral("BtUpgrade")}},
};

} // namespace

// The connection guard in front of every button of the pages that send on a click: with the
// port closed the button asks first; declined, nothing is shown or sent; a Yes whose open
// fails ends the handler in the error box, before any of its own dialogs.
class TestPageGuard : public QObject
{
    Q_OBJECT

private slots:
    void declinedGuardShowsAndSendsNothing_data();
    void declinedGuardShowsAndSendsNothing();
    void failedOpenEndsInErrorBox_data();
    void failedOpenEndsInErrorBox();
};

void TestPageGuard::declinedGuardShowsAndSendsNothing_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("button");
    for (const auto &[page, buttons] : Senders)
        for (const QString &button : buttons)
            QTest::newRow(qPrintable(page + "/" + button)) << page << button;
}

void TestPageGuard::declinedGuardShowsAndSendsNothing()
{
    QFETCH(QString, page);
    QFETCH(QString, button);
    Fixture f(page);
    f.context.portOpen = false;
    f.context.guardAnswers = {false};
    ModalAnswerer answerer;

    f.press(button);

    QCOMPARE(f.context.guardQuestions, 1);
    QVERIFY(f.context.wire.isEmpty());
    QVERIFY(answerer.seen().isEmpty());
}

void TestPageGuard::failedOpenEndsInErrorBox_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("button");
    QTest::newRow("GSM page's PIN, whose dialog would come next") << "GsmConfiguration"
                                                                  << "WprowadzPIN";
    // cudsClick is connected by the window, outside the page's own connections: it must still
    // end a failed open in the error box instead of throwing into Qt.
    QTest::newRow("top bar's cuds, wired by the window") << "GsmConfiguration" << Cuds;
    QTest::newRow("General page's code change, before its code dialogs") << "Setting"
                                                                         << "ZmienKodAutoryzacji";
}

void TestPageGuard::failedOpenEndsInErrorBox()
{
    QFETCH(QString, page);
    QFETCH(QString, button);
    Fixture f(page);
    f.context.portOpen = false;
    f.context.guardAnswers = {true};
    f.context.failOpen = true;
    ModalAnswerer answerer;
    answerer.expect(ModalAnswerer::button(QMessageBox::Ok));

    f.press(button);

    QCOMPARE(answerer.seen(), QStringList{QStringLiteral("Błąd|Could not open device /dev/ttyS2")});
    QVERIFY(f.context.wire.isEmpty());
}

QTEST_MAIN(TestPageGuard)
#include "tst_pageguard.moc"
