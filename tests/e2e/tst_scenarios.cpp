// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "desk.h"
#include "link/seriallink.h"

#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using Field = SimSettings::Field;

// Walks through the pages as a person at the desk would, the real window against the
// controller simulator over a real pseudo-terminal: a setting goes out from a page, the
// controller takes it, and its next reply brings it back into the page. One walk at least
// for each configuration page.
class TestScenarios : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void logInWhenPrompted();
    void switchOutputsFromControlPanel();
    void rebootDelayComesBackWithDump();
    void pageFillsWhileTheControllerTalks();
    void autoRefreshFollowsWhileTheControllerTalks();
    void chartReadsEverySecondWhileTheControllerTalks();
    void editPhoneNumber_data();
    void editPhoneNumber();
    void nameBecomesDialogPreset_data();
    void nameBecomesDialogPreset();
    void gprsParametersComeBackSplit_data();
    void gprsParametersComeBackSplit();
    void notificationTextComesBackInMemo_data();
    void notificationTextComesBackInMemo();

private:
    // The 29 cells of the sensor table, in the order of the controller's reading.
    QStringList tableTexts() const;
    // The reading as the table should show it: an empty item travels as a single blank.
    QStringList expectedTableTexts() const;

    std::unique_ptr<Desk> m_desk;
};

void TestScenarios::init()
{
    m_desk = std::make_unique<Desk>();
    QString error;
    QVERIFY2(m_desk->start(&error), qPrintable(error));
}

void TestScenarios::cleanup()
{
    const QStringList seen = m_desk->modal().seen();
    const int unexpected = m_desk->modal().unexpected();
    m_desk.reset();
    QVERIFY2(unexpected == 0, qPrintable(seen.join(QLatin1String(" / "))));
}

QStringList TestScenarios::tableTexts() const
{
    static const int columns[] = {1, 3, 5, 5};
    static const int firstRows[] = {1, 1, 1, 6};
    static const int counts[] = {12, 8, 4, 5};
    QStringList texts;
    for (int block = 0; block < 4; ++block)
        for (int i = 0; i < counts[block]; ++i)
            texts.append(m_desk->cell(columns[block], firstRows[block] + i));
    return texts;
}

QStringList TestScenarios::expectedTableTexts() const
{
    QStringList texts;
    for (const QByteArray &item : m_desk->sim().readingItems())
        texts.append(item.isEmpty() ? QStringLiteral(" ") : QString::fromUtf8(item));
    return texts;
}

// A command typed before logging in gets the code prompt; the guard opens the port on the
// way, and the tool asks for the code by itself when the prompt arrives.
void TestScenarios::logInWhenPrompted()
{
    m_desk->logIn();
    const QStringList seen = m_desk->modal().seen();
    QCOMPARE(seen.size(), 2);
    QVERIFY(seen.at(0).endsWith(
        "|Nie ustanowiono połączenia z urządzeniem, czy chcesz ustanowić połączenie?"));
    QCOMPARE(seen.at(1), "Quellnode|Wprowadź kod:");
    QCOMPARE(m_desk->commands(), QByteArrayList({"version", m_desk->sim().code()}));
    QCOMPARE(m_desk->find<QLabel>("Status")->text(), "Status: połączono");
    // Logged in, the same command is answered.
    m_desk->type(QStringLiteral("version"));
    QTRY_VERIFY(m_desk->console().endsWith(m_desk->sim().setting(Field::VERSION) + "\r\n"));
}

// A click on an output's mark switches it and asks for the reading; the reading moves the
// marks and the table, also for an output the controller switched by itself.
void TestScenarios::switchOutputsFromControlPanel()
{
    m_desk->logIn();
    SimController &sim = m_desk->sim();
    m_desk->showPage(Desk::ControlPanel);
    QTRY_COMPARE(tableTexts(), expectedTableTexts());
    QCOMPARE(m_desk->commands().mid(2), QByteArrayList({"setread", "inpread"}));

    auto *out2 = m_desk->find<QCheckBox>("CheckOUTItem2");
    auto *out4 = m_desk->find<QCheckBox>("CheckOUTItem4");
    m_desk->mark("CheckOUTItem2");
    QTRY_COMPARE(m_desk->cell(5, 8), "1");
    QVERIFY(sim.output(2));
    QVERIFY(out2->isChecked());
    QCOMPARE(m_desk->commands().mid(4), QByteArrayList({"on=2", "inpread"}));

    // Switched at the controller (an incoming call, say): the refresh brings the mark along
    // without sending anything back.
    sim.setOutput(4, true);
    m_desk->press("odswiez");
    QTRY_COMPARE(m_desk->cell(5, 10), "1");
    QVERIFY(out4->isChecked());
    const QByteArrayList commands = {"version", sim.code(), "setread", "inpread",
                                     "on=2",    "inpread",  "inpread"};
    m_desk->expectCommands(commands);

    m_desk->mark("CheckOUTItem2");
    QTRY_COMPARE(m_desk->cell(5, 8), "0");
    QVERIFY(!sim.output(2));
    QVERIFY(!out2->isChecked());
    QVERIFY(out4->isChecked());
    QCOMPARE(tableTexts(), expectedTableTexts());
    m_desk->expectCommands(commands + QByteArrayList{"uptime", "off=2", "inpread"});
}

// The controller's reboot delay, set from the console, fills the delay field with the next
// settings dump; a delay typed into the field is used for a reboot but lasts only until the
// next dump.
void TestScenarios::rebootDelayComesBackWithDump()
{
    m_desk->logIn();
    SimController &sim = m_desk->sim();
    auto *delay = m_desk->find<QLineEdit>("EdTime1");
    QCOMPARE(delay->text(), "3");
    m_desk->type(QStringLiteral("time=12"));
    QTRY_COMPARE(sim.setting(Field::TIME), "12");

    m_desk->showPage(Desk::ControlPanel);
    QTRY_COMPARE(delay->text(), "12");
    QTRY_COMPARE(tableTexts(), expectedTableTexts()); // the page's own refresh is done

    m_desk->fill("EdTime1", QStringLiteral("45"));
    m_desk->mark("CheckOUTItem1");
    QTRY_VERIFY(sim.output(1));
    m_desk->press("BtReboot");
    QTRY_COMPARE(m_desk->commands().last(), "reboot=1,t45");
    QTRY_VERIFY(!sim.output(1)); // off now, back on after 45 s
    QCOMPARE(sim.setting(Field::TIME), "12");

    m_desk->showPage(Desk::Events);
    QTRY_COMPARE(delay->text(), "12");
}

// A controller that talks on its own all day is read in frames, several of its writes in one
// chunk; the replies to what a page asks for still end chunks of their own, so the page fills
// as on a quiet line.
void TestScenarios::pageFillsWhileTheControllerTalks()
{
    // A controller quicker than the simulator's usual: its second reply follows the first
    // within a frame.
    SimOptions options = Desk::quietOptions();
    options.replyGapMs = 2;
    m_desk = std::make_unique<Desk>(options);
    QString error;
    QVERIFY2(m_desk->start(&error), qPrintable(error));
    m_desk->logIn();
    SimController &sim = m_desk->sim();
    SerialLink &link = m_desk->window().link();
    SerialLink::Pacing pacing; // frames as in use, a shorter run-up
    pacing.steadyAfterMs = 200;
    pacing.answerWaitMs = 300;
    link.setPacing(pacing);
    sim.setSetting(Field::TIME, "27");
    sim.setOutput(2, true);

    // Value prints, modem lines and SMS logs, one write of up to 115 bytes every 10 ms.
    sim.flood(qint64(1) << 40, 115, 10);
    QTRY_VERIFY(link.isReadingPaused());
    m_desk->showPage(Desk::ControlPanel);
    QTRY_COMPARE(m_desk->find<QLineEdit>("EdTime1")->text(), "27");
    QTRY_COMPARE(tableTexts(), expectedTableTexts());
    QVERIFY(m_desk->find<QCheckBox>("CheckOUTItem2")->isChecked());

    // Later, with the talk read in frames again, another reading is asked for and shown.
    QTRY_VERIFY(link.isReadingPaused());
    sim.setOutput(2, false);
    m_desk->press("odswiez");
    QTRY_VERIFY(!m_desk->find<QCheckBox>("CheckOUTItem2")->isChecked());
    sim.flood(0);
    QVERIFY(sim.floodRemaining() == 0);
}

// With the Control panel's auto-refresh on and the controller talking on its own, the
// talk read in frames and the pacing as in use: every change at the controller shows with a
// later refresh, and once the talk stops the console holds every byte the controller sent.
void TestScenarios::autoRefreshFollowsWhileTheControllerTalks()
{
    m_desk->logIn();
    SimController &sim = m_desk->sim();
    SerialLink &link = m_desk->window().link();
    sim.flood(qint64(1) << 40, 115, 10);
    QTRY_VERIFY(link.isReadingPaused());
    m_desk->showPage(Desk::ControlPanel);
    QTRY_COMPARE(tableTexts(), expectedTableTexts());
    m_desk->mark("AutoRefresh");
    auto *out2 = m_desk->find<QCheckBox>("CheckOUTItem2");
    for (int i = 0; i < 6; ++i) {
        const bool on = i % 2 == 0;
        sim.setOutput(2, on);
        QTRY_COMPARE_WITH_TIMEOUT(out2->isChecked(), on, 10000);
    }
    m_desk->mark("AutoRefresh");
    sim.flood(0);
    QVERIFY(sim.floodRemaining() == 0);
    QTRY_COMPARE(m_desk->console().size(), sim.line().written().size());
    QVERIFY(m_desk->console() == sim.line().written());
}

// The chart page's reading each second while the controller talks: every reading asked for
// is one more reading in the log, and the talk between them is read in frames again.
void TestScenarios::chartReadsEverySecondWhileTheControllerTalks()
{
    m_desk->logIn();
    SimController &sim = m_desk->sim();
    SerialLink &link = m_desk->window().link();
    sim.flood(qint64(1) << 40, 115, 10);
    QTRY_VERIFY(link.isReadingPaused());
    m_desk->showPage(Desk::Page(int(PageIndex::Charts)));
    const qsizetype before = m_desk->window().readings().size();
    const int asked = m_desk->count("inpread");
    m_desk->mark("ChartAutoRead");
    QTRY_VERIFY_WITH_TIMEOUT(m_desk->count("inpread") >= asked + 4, 10000);
    QTRY_VERIFY(link.isReadingPaused());
    m_desk->mark("ChartAutoRead");
    const int sent = m_desk->count("inpread") - asked;
    QTRY_COMPARE(m_desk->window().readings().size(), before + sent);
    sim.flood(0);
    QTRY_COMPARE(m_desk->console().size(), sim.line().written().size());
    QVERIFY(m_desk->console() == sim.line().written());
}

void TestScenarios::editPhoneNumber_data()
{
    QTest::addColumn<bool>("enterKey");
    QTest::newRow("save-button") << false;
    QTest::newRow("enter-in-field") << true;
}

// A slot picked in the list is edited and saved; the list is read again and shows it.
void TestScenarios::editPhoneNumber()
{
    QFETCH(bool, enterKey);
    m_desk->logIn();
    SimController &sim = m_desk->sim();
    auto *list = m_desk->find<QListWidget>("ListBoxNumRead1");
    auto *edit = m_desk->find<QLineEdit>("Edit1");
    const auto entries = [list] {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts.append(list->item(i)->text());
        return texts;
    };

    m_desk->showPage(Desk::Numbers);
    const QStringList factory = {
        "+48600100200", "+48600300400", " ", "+48500600700", " ", " ", " ", " "};
    QTRY_COMPARE(entries(), factory);

    m_desk->clickEntry("ListBoxNumRead1", 2); // slot 3, empty
    m_desk->press("EdytujNumer");
    QCOMPARE(edit->text(), " ");
    m_desk->fill("Edit1", QStringLiteral("+48123456789"));
    if (enterKey)
        m_desk->key(Qt::Key_Return);
    else
        m_desk->press("ZapiszNumer");

    QStringList changed = factory;
    changed[2] = QStringLiteral("+48123456789");
    QTRY_COMPARE(entries(), changed);
    QCOMPARE(sim.number(3), "+48123456789");
    QCOMPARE(m_desk->commands().mid(2),
             QByteArrayList({"numread=1", "number=3:+48123456789", "numread=1"}));
    QVERIFY(edit->text().isEmpty());
    QVERIFY(!m_desk->find<QPushButton>("ZapiszNumer")->isEnabled());
    QVERIFY(list->selectedItems().isEmpty());
}

void TestScenarios::nameBecomesDialogPreset_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("preset");
    QTest::newRow("plain") << "Kotlownia"
                           << "Kotlownia";
    QTest::newRow("polish-letters") << "Kotłownia źródło"
                                    << "Kotłownia źródło";
    // The controller keeps 32 bytes of a name, and so does the tool's record.
    QTest::newRow("cut-to-32-bytes") << "Stacja pomp nr 7, ul. Wodna 12, Gdynia"
                                     << "Stacja pomp nr 7, ul. Wodna 12, ";
}

// The name dialog offers the name of the last dump; a new name reaches the dialog once the
// page has been opened again.
void TestScenarios::nameBecomesDialogPreset()
{
    QFETCH(QString, typed);
    QFETCH(QString, preset);
    m_desk->logIn();
    SimController &sim = m_desk->sim();

    m_desk->showPage(Desk::General);
    QTRY_VERIFY(m_desk->console().endsWith(sim.settingsDump()));

    QString firstPreset;
    m_desk->modal().expect([&](QWidget *modal) {
        firstPreset = qobject_cast<QInputDialog *>(modal)->textValue();
        ModalAnswerer::input(typed)(modal);
    });
    m_desk->press("ZmienNazwe");
    QTRY_COMPARE(sim.setting(Field::NAME), preset.toUtf8());
    QCOMPARE(firstPreset, "Quellnode");

    m_desk->showPage(Desk::Console);
    m_desk->showPage(Desk::General);
    QTRY_VERIFY(m_desk->console().endsWith(sim.settingsDump()));
    QString secondPreset;
    m_desk->modal().expect([&](QWidget *modal) {
        secondPreset = qobject_cast<QInputDialog *>(modal)->textValue();
        ModalAnswerer::reject()(modal); // Cancel sends the preset, the name as it is
    });
    m_desk->press("ZmienNazwe");
    QTRY_COMPARE(m_desk->commands().last(), "name=" + preset.toUtf8());
    QCOMPARE(secondPreset, preset);
    QCOMPARE(m_desk->modal().seen().last(), "Quellnode Tools|Wprowadź nazwę urządzenia:");
}

void TestScenarios::gprsParametersComeBackSplit_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("all-three") << QStringList{"iot.pl", "jan", "tajne"}
                               << QByteArray(R"("iot.pl","jan","tajne")")
                               << QStringList{"iot.pl", "jan", "tajne"};
    QTest::newRow("access-point-only")
        << QStringList{"plus", "", ""} << QByteArray(R"("plus","","")")
        << QStringList{"plus", "", ""};
    // 32 bytes are sent, 30 kept; the last kept byte is taken for the closing quote.
    QTest::newRow("longer-than-30-bytes") << QStringList{"internet.example", "jan", "tajne"}
                                          << QByteArray(R"("internet.example","jan","tajn)")
                                          << QStringList{"internet.example", "jan", "taj"};
}

// The three GPRS fields go out as one value and come back split with the next dump.
void TestScenarios::gprsParametersComeBackSplit()
{
    QFETCH(QStringList, typed);
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, shown);
    m_desk->logIn();
    const char *const names[] = {"EdAPN", "EdUser", "EdPWD"};
    QList<QLineEdit *> fields = {m_desk->find<QLineEdit>("EdAPN"),
                                 m_desk->find<QLineEdit>("EdUser"),
                                 m_desk->find<QLineEdit>("EdPWD")};
    const auto texts = [&fields] {
        return QStringList{fields[0]->text(), fields[1]->text(), fields[2]->text()};
    };

    m_desk->showPage(Desk::Gsm);
    QTRY_COMPARE(texts(), QStringList({"internet", "", ""}));
    for (int i = 0; i < 3; ++i)
        m_desk->fill(names[i], typed[i]);
    m_desk->press("BtAPN");
    QTRY_COMPARE(m_desk->sim().setting(Field::GPRSAPN), stored);

    for (const char *name : names)
        m_desk->fill(name, QStringLiteral("?"));
    m_desk->showPage(Desk::Console);
    m_desk->showPage(Desk::Gsm);
    QTRY_COMPARE(texts(), shown);
}

void TestScenarios::notificationTextComesBackInMemo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("one-line") << "Otwarto drzwi" << QByteArray("Otwarto drzwi");
    QTest::newRow("two-lines") << "Otwarto drzwi\nhala 2" << QByteArray("Otwarto drzwi\r\nhala 2");
    QTest::newRow("polish-letters") << "Wejście 2: zamknięto" << QByteArray("Wejście 2: zamknięto");
}

// A notification text is saved for INP2D high; the tool asks for the dump at once, and the
// text is in the memo when the user picks INP2D high again.
void TestScenarios::notificationTextComesBackInMemo()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, stored);
    m_desk->logIn();
    SimController &sim = m_desk->sim();
    auto *memo = m_desk->find<QPlainTextEdit>("MemoDesinpd");

    m_desk->showPage(Desk::Events);
    QTRY_VERIFY(m_desk->console().endsWith(sim.settingsDump()));
    m_desk->clickEntry("ListBox2", 1);
    QVERIFY(memo->isEnabled());
    m_desk->mark("RadioGroup2_0");
    QCOMPARE(memo->toPlainText(), "Wejscie 2 stan wysoki");

    m_desk->fill("MemoDesinpd", text);
    m_desk->press("BtDesinpd");
    QTRY_COMPARE(sim.setting(Field::INPD2DES_H), stored);
    QVERIFY(memo->toPlainText().isEmpty());
    QVERIFY(!memo->isEnabled());
    QTRY_VERIFY(m_desk->console().endsWith(sim.settingsDump()));
    QCOMPARE(m_desk->commands().last(), "setread");

    m_desk->clickEntry("ListBox2", 1);
    m_desk->mark("RadioGroup2_1");
    QCOMPARE(memo->toPlainText(), "Wejscie 2 stan niski");
    m_desk->mark("RadioGroup2_0");
    QCOMPARE(memo->toPlainText(), text);
}

QTEST_MAIN(TestScenarios)
#include "tst_scenarios.moc"
