// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "desk.h"
#include "person.h"

#include "profiles/fieldrestore.h"
#include "profiles/profilefile.h"
#include "profiles/shownbytes.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Field = SimSettings::Field;

namespace {

QStringList itemsOf(QWidget *dialog, const char *name)
{
    QStringList texts;
    auto *list = dialog->findChild<QListWidget *>(QLatin1String(name));
    for (int i = 0; list && i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

struct ControllerState
{
    std::array<QByteArray, SimSettings::FieldCount> settings;
    std::array<QByteArray, SimController::numberSlots> numbers;
};

ControllerState stateOf(const SimController &sim)
{
    ControllerState state;
    for (int i = 0; i < SimSettings::FieldCount; ++i)
        state.settings[i] = sim.setting(Field(i));
    for (int slot = 1; slot <= SimController::numberSlots; ++slot)
        state.numbers[slot - 1] = sim.number(slot);
    return state;
}

// A setting as the controller's dump reports it: an empty text is a single blank, except in
// the last item.
QByteArray reported(int field, const QByteArray &value)
{
    return value.isEmpty() && field != Field::HTTPURL ? QByteArray(" ") : value;
}

bool restorable(int field, const QByteArray &value)
{
    return FieldRestore::setting(SettingsField(field), value).restore == Restore::Command;
}

} // namespace

// Profiles between two controllers, as an installer uses them: save one controller's setup,
// apply it to another in one confirmed step, and see that both match; and the ways it must
// stop with nothing sent beyond what was shown and confirmed.
class TestProfileMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void savedProfileBringsSecondControllerToTheFirst();
    void badFileSendsNothing_data();
    void badFileSendsNothing();
    void slotBeyondTheControllersListSendsNoProfileLine();
    void controllerThatStopsAnsweringIsLeftAtTheLastConfirmedLine();
    void cancelledPreviewSendsNothing();
    void declinedConnectionEndsQuietly();
    void autoRefreshWaitsWhileTheRunHoldsTheLine();
    void eachStepWaitsForItsOwnAnswer_data();
    void eachStepWaitsForItsOwnAnswer();
    void loginInTheMiddleOfARun_data();
    void loginInTheMiddleOfARun();

private:
    Desk &startDesk(SimOptions options = Desk::quietOptions());
    void choose(const char *action);
    // Answers every dialog of a step by its kind: the guard's question with Yes, a file dialog
    // with the profile's path, a message box with OK.
    void expectGuard();
    void expectFile();
    void expectOk();
    // Sets up controller A through its settings.
    void setUpFirstController(SimController &sim);
    // A profile of four lines for a controller at its factory values, at m_path.
    bool writeFourLineProfile();

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<Desk> m_desk;
};

void TestProfileMenu::init()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("kotlownia.json"));
    QFile::remove(m_path);
}

void TestProfileMenu::cleanup()
{
    if (!m_desk)
        return;
    const QStringList seen = m_desk->modal().seen();
    const int unexpected = m_desk->modal().unexpected();
    m_desk.reset();
    QVERIFY2(unexpected == 0, qPrintable(seen.join(QLatin1String(" / "))));
}

Desk &TestProfileMenu::startDesk(SimOptions options)
{
    // One window at a time: each desk's answerer answers every modal dialog of the program.
    m_desk.reset();
    options.startUnlocked = true;
    m_desk = std::make_unique<Desk>(options);
    QString error;
    if (!m_desk->start(&error))
        qFatal("%s", qPrintable(error));
    return *m_desk;
}

void TestProfileMenu::choose(const char *action)
{
    Person::chooseMenuItem(m_desk->window().menuBar(), m_desk->find<QAction>(action));
}

void TestProfileMenu::expectGuard()
{
    m_desk->modal().expect(ModalAnswerer::button(QMessageBox::Yes));
}

void TestProfileMenu::expectFile()
{
    m_desk->modal().expect(ModalAnswerer::saveAs(m_path));
}

void TestProfileMenu::expectOk()
{
    m_desk->modal().expect(ModalAnswerer::button(QMessageBox::Ok));
}

bool TestProfileMenu::writeFourLineProfile()
{
    QFile file(m_path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(R"({"format": "QuellnodeTools profile", "formatVersion": 1,
                   "settings": {"NAME": "Inna", "VINHIS": "70", "HTTPURL": "http://c.pl/"},
                   "numbers": {"4": "+48609"}})") > 0;
}

void TestProfileMenu::setUpFirstController(SimController &sim)
{
    // The name is cut by the controller's 32-byte field inside the letter "ł" of "łąka".
    sim.setSetting(Field::NAME, "Kotłownia, ulica Mickiewicza, łąka");
    sim.setSetting(Field::PIN, "2580");
    sim.setSetting(Field::ACNUMBER, "3");
    sim.setSetting(Field::CONFIRM, "1");
    sim.setSetting(Field::INP4CON, "1");
    sim.setSetting(Field::VIN_MONITOR, "0");
    sim.setSetting(Field::VIN_COMPARE, "1250");
    sim.setSetting(Field::VINHIS, "40");
    sim.setSetting(Field::GPRSAPN, R"("iot.pl","jan","tajne")");
    sim.setSetting(Field::HTTPAUTOSEND, "600");
    sim.setSetting(Field::HTTPVER, "0");
    sim.setSetting(Field::INPD1DES_H, "Alarm: gęś w kotłowni");
    sim.setSetting(Field::INPD3DES_L, "Woda opadła");
    sim.setSetting(Field::INPD2DES_L, "Linia 1\r\nLinia 2");
    sim.setSetting(Field::VIN_UP, "Jest prąd");
    sim.setSetting(Field::VIN_DOWN, "Brak prądu");
    sim.setSetting(Field::HTTPURL, "http://a.pl/q.php?id=7&t=1");
    sim.setSetting(Field::CALL_FUNCTION, "on=1");
    sim.setSetting(Field::TIME, "9");
    sim.setNumber(1, "");
    sim.setNumber(3, "+48601111111");
    sim.setNumber(5, "+48602222222");
}

void TestProfileMenu::savedProfileBringsSecondControllerToTheFirst()
{
    // Controller A: set up, then saved from the menu.
    Desk &first = startDesk();
    setUpFirstController(first.sim());
    QVERIFY(first.sim().setting(Field::NAME).endsWith("\xc5"));
    const ControllerState a = stateOf(first.sim());
    const QByteArray firstNumberList = first.sim().numberList();
    expectGuard();
    expectFile();
    expectOk(); // "Zapisano profil w pliku ..."
    choose("ProfileSave");
    QTRY_VERIFY(first.modal().allUsed());
    QVERIFY(QFile::exists(m_path));
    QCOMPARE(first.commands(), QByteArrayList({"setread", "numread=1"}));

    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    QVERIFY(!saved.contains("\"CODE\""));
    QVERIFY(!saved.contains("\"PIN\""));
    QVERIFY(!saved.contains("2580"));
    QVERIFY(!saved.contains(first.sim().code()));
    QVERIFY2(saved.contains("\"NAME\": {"), "the cut name is kept as its bytes");
    // The GPRS password stays on the controller: the APN and the user are kept.
    QVERIFY(!saved.contains("tajne"));
    const std::optional<Profile> kept = ProfileFile::read(saved).profile;
    QVERIFY(kept);
    const QByteArray keptGprs = R"("iot.pl","jan","")";
    QCOMPARE(kept->settings[std::size_t(SettingsField::GPRSAPN)].value_or(""), keptGprs);

    // Controller B: factory values, its own code and PIN.
    SimOptions options = Desk::quietOptions();
    options.code = "9876";
    Desk &second = startDesk(options);
    const ControllerState b = stateOf(second.sim());

    QStringList previewLines;
    QStringList byHand;
    QStringList informative;
    QString report;
    expectFile();
    expectGuard();
    second.modal().expect([&](QWidget *dialog) {
        previewLines = itemsOf(dialog, "Lines");
        byHand = itemsOf(dialog, "ByHand");
        informative = itemsOf(dialog, "Informative");
        Person::click(dialog->findChild<QPushButton *>(QStringLiteral("Send")));
    });
    second.modal().expect([&](QWidget *dialog) {
        report = dialog->findChild<QLabel *>(QStringLiteral("Summary"))->text();
        ModalAnswerer::reject()(dialog);
    });
    choose("ProfileApply");
    QTRY_VERIFY_WITH_TIMEOUT(second.modal().allUsed(), 20000);

    // The preview lists exactly the lines that were sent, between the two refreshes. A memo
    // text's further lines reach the controller as lines of their own; shown, they are part
    // of their command, and bytes that are no UTF-8 are shown escaped.
    QByteArrayList sent = second.commands();
    QCOMPARE(sent.mid(0, 2), QByteArrayList({"setread", "numread=1"}));
    QCOMPARE(sent.mid(sent.size() - 2), QByteArrayList({"setread", "numread=1"}));
    QByteArrayList commands;
    for (const QByteArray &line : sent.mid(2, sent.size() - 4)) {
        if (SimController::knows(line) || commands.isEmpty())
            commands.append(line);
        else
            commands.last() += "\r\n" + line;
    }
    QStringList sentShown;
    for (const QByteArray &command : commands)
        sentShown.append(ShownBytes::text(command));
    QCOMPARE(sentShown, previewLines);
    QVERIFY(previewLines.contains("desinpd=2:1:Linia 1\\r\\nLinia 2"));
    QVERIFY(previewLines.contains("name=Kotłownia, ulica Mickiewicza, \\xc5"));
    for (const QByteArray &command : std::as_const(commands))
        QVERIFY2(!command.startsWith("code=") && !command.startsWith("pin="), command.constData());
    QVERIFY(byHand.contains("CALL_FUNCTION: on=1"));
    const QString gprsByHand = R"(GPRSAPN: "iot.pl","jan","")";
    QVERIFY(byHand.contains(gprsByHand));
    for (const QString &shown : previewLines + byHand + informative + QStringList(report))
        QVERIFY2(!shown.contains("tajne"), qPrintable(shown));
    QVERIFY(informative.contains("TIME: 9"));
    QVERIFY2(report.contains(QStringLiteral("Teraz zgodne: ACNUMBER, NAME, CONFIRM")),
             qPrintable(report));
    QVERIFY2(report.contains(QStringLiteral("Nadal różne: TIME, CALL_FUNCTION, GPRSAPN.")),
             qPrintable(report));

    // B's next dump equals A's on every restorable field, and its number list equals A's, byte
    // for byte; its secrets and what cannot be restored are B's own.
    const ControllerState now = stateOf(second.sim());
    for (int i = 0; i < SimSettings::FieldCount; ++i) {
        const char *name = SimSettings::name(Field(i));
        if (restorable(i, reported(i, a.settings[i])))
            QVERIFY2(reported(i, now.settings[i]) == reported(i, a.settings[i]), name);
        else
            QVERIFY2(now.settings[i] == b.settings[i], name);
    }
    QCOMPARE(second.sim().numberList(), firstNumberList);
    QCOMPARE(second.sim().code(), QByteArray("9876"));
    QCOMPARE(second.sim().setting(Field::PIN), QByteArray("1111"));

    // Compared again, only what has no certain command differs.
    QStringList rows;
    expectFile();
    second.modal().expect([&](QWidget *dialog) {
        auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("Differences"));
        for (int row = 0; row < table->rowCount(); ++row) {
            rows.append(table->item(row, 0)->text() + '|' + table->item(row, 3)->text());
            for (int column = 0; column < table->columnCount(); ++column)
                QVERIFY(!table->item(row, column)->text().contains("tajne"));
        }
        ModalAnswerer::reject()(dialog);
    });
    choose("ProfileCompare");
    QTRY_VERIFY_WITH_TIMEOUT(second.modal().allUsed(), 10000);
    QCOMPARE(rows, QStringList({"TIME|tylko informacyjnie", "CALL_FUNCTION|ustaw ręcznie",
                                "GPRSAPN|ustaw ręcznie"}));
}

void TestProfileMenu::badFileSendsNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    const QByteArray head = R"({"format": "QuellnodeTools profile", "formatVersion": 1, )";
    QTest::newRow("console log instead of a profile") << QByteArray("*Quellnode\x1e"
                                                                    "1234####\r\n")
                                                      << "To nie jest plik profilu";
    QTest::newRow("unknown field") << head + R"("settings": {"NAZWA": "x"}})"
                                   << "Nieznane pole profilu: NAZWA.";
    QTest::newRow("value over capacity") << head + R"("settings": {"ACNUMBER": "12"}})"
                                         << "ACNUMBER ma 2 bajtów";
    QTest::newRow("authorization code") << head + R"("settings": {"CODE": "0000"}})"
                                        << "CODE";
    // Values that would corrupt the controller's next reply.
    QTest::newRow("dump separator in NAME") << head + R"("settings": {"NAME": {"hex": "411e42"}}})"
                                            << "NAME zawiera bajt sterujący 0x1E";
    QTest::newRow("NUL in NAME") << head + R"("settings": {"NAME": {"hex": "4100"}}})"
                                 << "NAME zawiera bajt sterujący 0x00";
    QTest::newRow("dump start marker in the URL")
        << head + R"("settings": {"HTTPURL": "http://a.pl/*x"}})" << "HTTPURL zawiera znak „*”";
    QTest::newRow("lone LF in a notification text")
        << head + R"("settings": {"INPD1DES_H": "a\nb"}})" << "INPD1DES_H zawiera bajt sterujący";
    QTest::newRow("number over the length limit")
        << head + R"("numbers": {"2": ")" + QByteArray(ProfileFile::MaxNumberBytes + 1, '5') +
               R"("}})"
        << "Numer 2 ma";
    QTest::newRow("slot 0") << head + R"("numbers": {"0": "+48600100200"}})"
                            << "pozycja listy numerów: 0";
}

void TestProfileMenu::badFileSendsNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);

    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    Desk &desk = startDesk();
    const ControllerState before = stateOf(desk.sim());
    expectFile();
    expectOk();
    choose("ProfileApply");
    QTRY_VERIFY(desk.modal().allUsed());
    QTRY_COMPARE(desk.modal().seen().size(), 2);
    QVERIFY2(desk.modal().seen().last().contains(reason), qPrintable(desk.modal().seen().last()));
    // Refused before anything went out: the port was not even opened.
    QVERIFY(desk.commands().isEmpty());
    QVERIFY(!desk.window().link().isOpen());
    const ControllerState after = stateOf(desk.sim());
    QCOMPARE(after.settings, before.settings);
}

void TestProfileMenu::slotBeyondTheControllersListSendsNoProfileLine()
{
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"format": "QuellnodeTools profile", "formatVersion": 1,
                   "settings": {"NAME": "Inna"}, "numbers": {"99": "+48600100200"}})");
    file.close();

    Desk &desk = startDesk();
    expectFile();
    expectGuard();
    expectOk();
    choose("ProfileApply");
    QTRY_VERIFY(desk.modal().allUsed());
    QTRY_COMPARE(desk.modal().seen().size(), 3);
    QVERIFY2(desk.modal().seen().last().contains("pozycji 99"),
             qPrintable(desk.modal().seen().last()));
    // The controller was read, and nothing of the profile went out.
    desk.expectCommands({"setread", "numread=1"});
    QCOMPARE(desk.sim().setting(Field::NAME), QByteArray("Quellnode"));
}

void TestProfileMenu::controllerThatStopsAnsweringIsLeftAtTheLastConfirmedLine()
{
    // The profile: this desk's controller with a new name, threshold, URL and one number.
    Desk &source = startDesk();
    source.sim().setSetting(Field::NAME, "Stacja 2");
    source.sim().setSetting(Field::VIN_COMPARE, "1300");
    source.sim().setSetting(Field::HTTPURL, "http://b.pl/");
    source.sim().setNumber(2, "+48603333333");
    expectGuard();
    expectFile();
    expectOk();
    choose("ProfileSave");
    QTRY_VERIFY(source.modal().allUsed());

    // The controller hangs up after answering the refresh and the first two profile lines.
    SimOptions options = Desk::quietOptions();
    options.dropAfterCommands = 4;
    Desk &desk = startDesk(options);
    desk.noAutomaticReconnection();
    const ControllerState before = stateOf(desk.sim());
    QStringList previewLines;
    expectFile();
    expectGuard();
    desk.modal().expect([&](QWidget *dialog) {
        previewLines = itemsOf(dialog, "Lines");
        Person::click(dialog->findChild<QPushButton *>(QStringLiteral("Send")));
    });
    // Then, in an order the line decides: the lost device, maybe the guard's question when
    // the next line finds the port closed (declined), and the stop of the run.
    QStringList stops;
    for (int i = 0; i < 3; ++i) {
        desk.modal().expect([&stops](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            stops.append(box->text());
            Person::click(
                box->button(box->button(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok));
        });
    }
    choose("ProfileApply");
    QTRY_VERIFY_WITH_TIMEOUT(
        std::any_of(stops.cbegin(), stops.cend(),
                    [](const QString &text) { return text.contains("Potwierdzone polecenia"); }),
        15000);
    QCOMPARE(previewLines.size(), 4);
    const QString stop = *std::find_if(stops.cbegin(), stops.cend(), [](const QString &text) {
        return text.contains("Potwierdzone polecenia");
    });
    QVERIFY2(stop.contains("Potwierdzone polecenia profilu: 2 z 4."), qPrintable(stop));

    // The two confirmed lines took effect; nothing after them did.
    QCOMPARE(desk.sim().setting(Field::NAME), QByteArray("Stacja 2"));
    QCOMPARE(desk.sim().setting(Field::VIN_COMPARE), QByteArray("1300"));
    QCOMPARE(desk.sim().setting(Field::HTTPURL), before.settings[Field::HTTPURL]);
    QCOMPARE(desk.sim().number(2), before.numbers[1]);
    // At most the line that went out as the line went dead came after the confirmed ones.
    QVERIFY(desk.commands().size() <= 2 + 3);
}

void TestProfileMenu::cancelledPreviewSendsNothing()
{
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"format": "QuellnodeTools profile", "formatVersion": 1,
                   "settings": {"NAME": "Inna", "VINHIS": "70"}, "numbers": {"4": "+48609"}})");
    file.close();

    Desk &desk = startDesk();
    const ControllerState before = stateOf(desk.sim());
    QStringList previewLines;
    expectFile();
    expectGuard();
    desk.modal().expect([&](QWidget *dialog) {
        previewLines = itemsOf(dialog, "Lines");
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Anuluj"))
                Person::click(button);
        }
    });
    choose("ProfileApply");
    QTRY_VERIFY(desk.modal().allUsed());
    QTRY_VERIFY(!desk.modal().seen().isEmpty() && !QApplication::activeModalWidget());
    QCOMPARE(previewLines, QStringList({"name=Inna", "vinhis=70", "number=4:+48609"}));
    // A typed command is the sentinel: whatever the tool sent before it has arrived by then.
    desk.type(QStringLiteral("version"));
    QTRY_COMPARE(desk.commands(), QByteArrayList({"setread", "numread=1", "version"}));
    const ControllerState after = stateOf(desk.sim());
    QCOMPARE(after.settings, before.settings);
    QCOMPARE(after.numbers, before.numbers);
}

void TestProfileMenu::declinedConnectionEndsQuietly()
{
    Desk &desk = startDesk();
    desk.modal().expect(ModalAnswerer::button(QMessageBox::No));
    choose("ProfileSave");
    QTRY_VERIFY(desk.modal().allUsed());
    // The next dialog is the sentinel's: no file dialog and no error box came in between, and
    // the menu works again.
    desk.modal().expect(ModalAnswerer::reject());
    choose("ProfileCompare");
    QTRY_VERIFY(desk.modal().allUsed());
    QTRY_COMPARE(desk.modal().seen().size(), 2);
    QVERIFY2(desk.modal().seen().last().startsWith(QStringLiteral("Wybierz profil|")),
             qPrintable(desk.modal().seen().join(" / ")));
    QVERIFY(desk.commands().isEmpty());
}

void TestProfileMenu::autoRefreshWaitsWhileTheRunHoldsTheLine()
{
    QVERIFY(writeFourLineProfile());

    // Replies come in pieces, so the run spans several ticks of the one-second refresh.
    SimOptions options = Desk::quietOptions();
    options.chunkMaxBytes = 8;
    options.chunkMaxDelayMs = 20;
    Desk &desk = startDesk(options);
    expectGuard();
    Person::clickTab(desk.find<QTabWidget>("PageControl"), Desk::ControlPanel);
    QTRY_COMPARE(desk.count("inpread"), 1);
    Person::click(desk.find<QCheckBox>("AutoRefresh"));
    QTRY_COMPARE_WITH_TIMEOUT(desk.count("inpread"), 2, 5000);

    QString report;
    expectFile();
    desk.modal().expect([](QWidget *dialog) {
        Person::click(dialog->findChild<QPushButton *>(QStringLiteral("Send")));
    });
    desk.modal().expect([&](QWidget *dialog) {
        report = dialog->findChild<QLabel *>(QStringLiteral("Summary"))->text();
        ModalAnswerer::reject()(dialog);
    });
    choose("ProfileApply");
    QTRY_VERIFY_WITH_TIMEOUT(desk.modal().allUsed(), 30000);
    QVERIFY2(report.contains(QStringLiteral("Nic się już nie różni.")), qPrintable(report));

    // From the run's first request to its last, the line was the run's alone.
    const QByteArrayList sent = desk.commands();
    const qsizetype firstLine = sent.indexOf("name=Inna");
    QVERIFY(firstLine >= 2);
    const QByteArrayList run = sent.mid(firstLine - 2);
    QCOMPARE(run.mid(0, 2), QByteArrayList({"setread", "numread=1"}));
    const QByteArrayList expected = {
        "setread",         "numread=1", "name=Inna", "vinhis=70", "httpurl=http://c.pl/",
        "number=4:+48609", "setread",   "numread=1"};
    QCOMPARE(run.mid(0, expected.size()), expected);
    // Then the refresh goes on.
    const int readings = desk.count("inpread");
    QTRY_VERIFY_WITH_TIMEOUT(desk.count("inpread") > readings, 5000);
}

void TestProfileMenu::eachStepWaitsForItsOwnAnswer_data()
{
    QTest::addColumn<bool>("chartReading");
    QTest::addColumn<bool>("talkative");

    QTest::newRow("chart page reading each second") << true << false;
    QTest::newRow("controller talks on its own between answers") << false << true;
}

void TestProfileMenu::eachStepWaitsForItsOwnAnswer()
{
    QFETCH(bool, chartReading);
    QFETCH(bool, talkative);

    QVERIFY(writeFourLineProfile());

    SimOptions options = Desk::quietOptions();
    options.chunkMaxBytes = 8;
    options.chunkMaxDelayMs = 20;
    options.noiseLines = talkative;
    Desk &desk = startDesk(options);
    if (chartReading) {
        Person::clickTab(desk.find<QTabWidget>("PageControl"), int(PageIndex::Charts));
        expectGuard(); // ticked with the port closed: one question
        Person::click(desk.find<QCheckBox>("ChartAutoRead"));
        QTRY_VERIFY_WITH_TIMEOUT(desk.count("inpread") >= 1, 5000);
    }

    QStringList answers;
    expectFile();
    if (!chartReading)
        expectGuard();
    desk.modal().expect([](QWidget *dialog) {
        Person::click(dialog->findChild<QPushButton *>(QStringLiteral("Send")));
    });
    desk.modal().expect([&](QWidget *dialog) {
        answers = itemsOf(dialog, "Answers");
        ModalAnswerer::reject()(dialog);
    });
    choose("ProfileApply");
    QTRY_VERIFY_WITH_TIMEOUT(desk.modal().allUsed(), 30000);

    // Every line got its own answer, not a modem line or a reading asked for by the chart.
    QCOMPARE(answers, QStringList({"name=Inna → OK", "vinhis=70 → OK",
                                   "httpurl=http://c.pl/ → OK", "number=4:+48609 → OK"}));
    const QByteArrayList sent = desk.commands();
    const qsizetype firstLine = sent.indexOf("name=Inna");
    QVERIFY(firstLine >= 2);
    const QByteArrayList expected = {
        "setread",         "numread=1", "name=Inna", "vinhis=70", "httpurl=http://c.pl/",
        "number=4:+48609", "setread",   "numread=1"};
    QCOMPARE(sent.mid(firstLine - 2, expected.size()), expected);
    if (chartReading) {
        // The reading each second goes on once the run is over.
        const int readings = desk.count("inpread");
        QTRY_VERIFY_WITH_TIMEOUT(desk.count("inpread") > readings, 5000);
    }
}

void TestProfileMenu::loginInTheMiddleOfARun_data()
{
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("code given: the swallowed line goes out again") << false;
    QTest::newRow("code dialog cancelled: the run stops, nothing more sent") << true;
}

void TestProfileMenu::loginInTheMiddleOfARun()
{
    QFETCH(bool, cancelled);
    m_desk.reset();
    m_desk = std::make_unique<Desk>(Desk::quietOptions()); // locked
    QString error;
    QVERIFY2(m_desk->start(&error), qPrintable(error));
    Desk &desk = *m_desk;

    expectGuard();
    if (cancelled) {
        desk.modal().expect(ModalAnswerer::reject());
        expectOk(); // the run's stop
    } else {
        desk.modal().expect(ModalAnswerer::input(QString::fromLatin1(desk.sim().code())));
        expectFile();
        expectOk(); // "Zapisano profil ..."
    }
    choose("ProfileSave");
    QTRY_VERIFY_WITH_TIMEOUT(desk.modal().allUsed(), 15000);
    if (cancelled) {
        QTRY_COMPARE(desk.modal().seen().size(), 3);
        QVERIFY2(desk.modal().seen().last().contains("nie podano kodu"),
                 qPrintable(desk.modal().seen().last()));
        QCOMPARE(desk.commands(), QByteArrayList({"setread"}));
        QVERIFY(!desk.sim().isUnlocked());
    } else {
        QVERIFY(QFile::exists(m_path));
        QCOMPARE(desk.commands(),
                 QByteArrayList({"setread", desk.sim().code(), "setread", "numread=1"}));
    }
}

QTEST_MAIN(TestProfileMenu)
#include "tst_profilemenu.moc"
