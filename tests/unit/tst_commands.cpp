// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "protocol/commands.h"
#include "protocol/quickcommands.h"

#include <QTest>

#include <functional>

using Commands::CallReaction;

// Every command text the pages send, built without a window. The expected texts are written
// out byte for byte, so a typo in a builder or in the quick-command table shows here.
class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void commandLinesAreKnown_data();
    void commandLinesAreKnown();
    void builders_data();
    void builders();
    void inputGroups_data();
    void inputGroups();
    void quickCommandTexts_data();
    void quickCommandTexts();
};

using Builder = std::function<QByteArray()>;
// Test columns travel through QVariant, which needs std::function known as a metatype.
Q_DECLARE_METATYPE(Builder)

void TestCommands::builders_data()
{
    // A row stores the call without making it; builders() makes it, so a failure is reported under
    // the row's name.
    QTest::addColumn<Builder>("build");
    QTest::addColumn<QByteArray>("expected");

    // The Builder parameter turns each lambda into the column's exact type. Streamed directly, a
    // lambda would have its own type and not match the column.
    const auto row = [](const char *name, const char *expected, Builder build) {
        QTest::newRow(name) << build << QByteArray(expected);
    };
    row("output on", "on=3", [] { return Commands::setOutput(3, true); });
    row("output off", "off=0", [] { return Commands::setOutput(0, false); });
    row("inpread", "inpread", [] { return Commands::readInputs(); });
    // Outputs are joined by commas and the delay follows as one more item with a "t" before it:
    // {1, 3} and "3" give 1,3,t3. The next row shows that an empty delay drops the item together
    // with its comma.
    row("reboot with delay", "reboot=1,3,t3", [] { return Commands::reboot({1, 3}, "3"); });
    row("reboot all without delay", "reboot=0,1,2,3,4", [] {
        return Commands::reboot({0, 1, 2, 3, 4}, "");
    });
    // The delay is passed on as typed: the blank is neither trimmed nor refused.
    row("reboot delay with a leading blank", "reboot=4,t 10",
        [] { return Commands::reboot({4}, " 10"); });
    row("pulse counter on", "inp4con=1", [] { return Commands::pulseCounter(true); });
    row("pulse counter off", "inp4con=0", [] { return Commands::pulseCounter(false); });
    row("setread", "setread", [] { return Commands::readSettings(); });
    row("numread", "numread=1", [] { return Commands::readNumbers(); });
    // The decimal comma stays a comma. The builder does not parse the value, and an empty one
    // still gets its "=".
    row("vinset as typed", "vinset=12,5", [] { return Commands::voltageThreshold("12,5"); });
    row("vinset empty", "vinset=", [] { return Commands::voltageThreshold(""); });
    row("vinhis", "vinhis=1", [] { return Commands::voltageHysteresis("1"); });
    row("vinmon on", "vinmon=1", [] { return Commands::voltageMonitoring(true); });
    row("vinmon off", "vinmon=0", [] { return Commands::voltageMonitoring(false); });
    row("desanalog rises", "desanalog=0:0:abc",
        [] { return Commands::analogNotification(0, 0, "abc"); });
    // Qt's lists report -1 when nothing is chosen; the builder writes it out like another index.
    row("desanalog nothing chosen", "desanalog=-1:-1:abc",
        [] { return Commands::analogNotification(-1, -1, "abc"); });
    // The line break stays inside the text, so one command can span two lines.
    row("desinpd two lines", "desinpd=2:1:a\r\nb",
        [] { return Commands::inputNotification(2, 1, "a\r\nb"); });
    row("number", "number=3:555", [] { return Commands::number(3, "555"); });
    row("number no selection", "number=0:+48", [] { return Commands::number(0, "+48"); });
    row("acnumber", "acnumber=2", [] { return Commands::notifiedCount("2"); });
    // The reaction is a whole command behind "call=", in the same form as the reboot rows above.
    row("call reboot", "call=reboot=1,2,t5", [] {
        return Commands::callReaction(CallReaction::Reboot, {1, 2}, "5");
    });
    // Unlike Commands::reboot(), which leaves an empty delay out, a call reaction with Reboot
    // needs one. An empty result stands for an incomplete choice.
    row("call reboot without delay is incomplete", "",
        [] { return Commands::callReaction(CallReaction::Reboot, {1}, ""); });
    row("call on all", "call=on=0,1,2,3,4", [] {
        return Commands::callReaction(CallReaction::On, {0, 1, 2, 3, 4}, "");
    });
    // On and Off take no delay: the "9" passed here does not show up in the text.
    row("call off", "call=off=3",
        [] { return Commands::callReaction(CallReaction::Off, {3}, "9"); });
    // Without outputs the result is empty too, even though a delay is given.
    row("call without outputs is incomplete", "",
        [] { return Commands::callReaction(CallReaction::On, {}, "5"); });
    // The byte B3 must come out as it went in. Alone between ASCII letters it is not valid UTF-8,
    // so a detour through a UTF-8 string would change it. The escape ends before "o", which is no
    // hex digit.
    row("name keeps bytes", "name=Kot\xB3ownia", [] { return Commands::name("Kot\xB3ownia"); });
    row("code", "code=1234", [] { return Commands::code("1234"); });
    row("http 1.0", "httpver=0", [] { return Commands::httpVersion(0); });
    row("http 1.1", "httpver=1", [] { return Commands::httpVersion(1); });
    // No percent-encoding: "?", "=" and "&" go out as typed.
    row("httpurl", "httpurl=http://a/b?c=1&d",
        [] { return Commands::httpUrl("http://a/b?c=1&d"); });
    row("httpautosend", "httpautosend=0", [] { return Commands::httpAutoSend("0"); });
    row("settingsreset on", "settingsreset=1",
        [] { return Commands::settingsResetOnRestart(true); });
    row("settingsreset off", "settingsreset=0",
        [] { return Commands::settingsResetOnRestart(false); });
    row("upgrade", "upgrade", [] { return Commands::upgrade(); });
    row("pin", "pin=0000", [] { return Commands::pin("0000"); });
    row("confirm on", "confirm=1", [] { return Commands::confirmations(true); });
    row("confirm off", "confirm=0", [] { return Commands::confirmations(false); });
    row("gprsstart", "gprsstart", [] { return Commands::gprsStart(); });
    row("gprsstop", "gprsstop", [] { return Commands::gprsStop(); });
    row("gprsapn in the controller's order", "gprsapn=\"internet\",\"user\",\"pass\"",
        [] { return Commands::gprsAccess("internet", "user", "pass"); });
    row("gprsapn empty values", "gprsapn=\"\",\"\",\"\"",
        [] { return Commands::gprsAccess("", "", ""); });
    // The values are a"b, a lone comma and nothing. Each gets its quotes and a comma between, and
    // the quote and comma inside are left as they are.
    row("gprsapn quotes go out unescaped", "gprsapn=\"a\"b\",\",\",\"\"",
        [] { return Commands::gprsAccess("a\"b", ",", ""); });
    row("cusd", "cusd=*101#", [] { return Commands::operatorCode("*101#"); });
}

void TestCommands::builders()
{
    QFETCH(Builder, build);
    QFETCH(QByteArray, expected);
    QCOMPARE(build(), expected);
}

// A place in ticked is the input number on the wire, counted from 0: INP1D and INP3D are places 0
// and 2, so they go to upinpd=0,2 and monitoron=0,2, and the others to the down and off lines.
void TestCommands::inputGroups_data()
{
    QTest::addColumn<QList<bool>>("ticked");
    QTest::addColumn<QList<QByteArray>>("levels");
    QTest::addColumn<QList<QByteArray>>("monitoring");

    QTest::newRow("INP1D and INP3D ticked")
        << QList<bool>{true, false, true, false} << QList<QByteArray>{"upinpd=0,2", "downinpd=1,3"}
        << QList<QByteArray>{"monitoron=0,2", "monitoroff=1,3"};
    // A group without members gives no line at all, rather than a "downinpd=" with an empty list.
    // The next row shows the same for the other side.
    QTest::newRow("all ticked: one line")
        << QList<bool>{true, true, true, true} << QList<QByteArray>{"upinpd=0,1,2,3"}
        << QList<QByteArray>{"monitoron=0,1,2,3"};
    QTest::newRow("none ticked: one line")
        << QList<bool>{false, false, false, false} << QList<QByteArray>{"downinpd=0,1,2,3"}
        << QList<QByteArray>{"monitoroff=0,1,2,3"};
}

// Comparing whole lists checks the number of lines and their order as well: ticked inputs first,
// the others after them.
void TestCommands::inputGroups()
{
    QFETCH(QList<bool>, ticked);
    QFETCH(QList<QByteArray>, levels);
    QFETCH(QList<QByteArray>, monitoring);
    QCOMPARE(Commands::activeLevels(ticked), levels);
    QCOMPARE(Commands::monitoring(ticked), monitoring);
}

void TestCommands::quickCommandTexts_data()
{
    QTest::addColumn<QByteArray>("command");

    // Button name and the text the controller expects; where the caption differs, the
    // command is what goes out.
    const char *const table[][2] = {
        {"adcprint1", "adcprint=1"},
        {"adcprint2", "adcprint=2"},
        {"adcprint3", "adcprint=3"},
        {"adcprint0", "adcprint=0"},
        {"BtCode", "code?"},
        {"name1", "name?"},
        {"uptime", "uptime"},
        {"httpsend", "httpsend"},
        {"httpurl", "httpurl?"},
        {"httpver", "httpver?"},
        {"httpautosend", "httpautosend?"},
        {"version", "version"},
        {"help", "help"},
        {"dthtread", "dthtread"},
        {"dthhread", "dthhread"},
        {"ptread", "ptread?"},
        {"dsread", "dsread"},
        {"gprsapn", "gprsapn?"},
        {"signal", "signal"},
        {"pin", "pin?"},
        {"inp4con", "inp4con?"},
        {"inp4count", "inp4count?"},
        {"confirm", "confirm?"},
        {"acnumber", "acnumber?"},
        {"vinread", "vinread"},
        {"vinset", "vinset?"},
        {"vinhis", "vinhis?"},
        {"settingsreset", "settingsseret"},
        {"restart", "restart"},
        {"inp1aread", "inp1aread"},
        {"inp2aread", "inp2aread"},
        {"inp3aread", "inp3aread"},
        {"monitoron", "monitoron?"},
        {"upinpd", "upinpd?"},
        {"inpd", "inpd"},
        {"outs", "outs"},
        {"Time", "time?"},
    };
    // The rows are looked up in quickCommands() but not the other way round, so a command added
    // there without a row here would go unnoticed. The equal sizes catch it.
    QCOMPARE(std::size(table), quickCommands().size());
    for (const auto &[name, command] : table)
        QTest::newRow(name) << QByteArray(command);
}

void TestCommands::quickCommandTexts()
{
    // The row's tag is the button name itself and serves as the search key, so it cannot be
    // reworded for nicer test output.
    const QByteArray name = QTest::currentDataTag();
    QFETCH(QByteArray, command);
    const auto &table = quickCommands();
    const auto row = std::find_if(table.begin(), table.end(),
                                  [&](const QuickCommand &c) { return name == c.name; });
    // Must come before the comparison: QVERIFY2 returns when the name is not found, and the end
    // iterator is never dereferenced.
    QVERIFY2(row != table.end(), name.constData());
    QCOMPARE(QByteArray(row->command), command);
}

void TestCommands::commandLinesAreKnown_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("command");

    QTest::newRow("code change") << QByteArray("code=0000") << true;
    // The same spelling as in the quick-command table above. The settingsResetOnRestart() builder
    // sends "settingsreset=1", which is another text, so neither should be changed to match the
    // other.
    QTest::newRow("factory reset, the controller's spelling") << QByteArray("settingsseret") << true;
    QTest::newRow("restart alone") << QByteArray("restart") << true;
    // Blanks around the line and the case of its letters do not count: this is still "restart".
    QTest::newRow("upper case, blanks around") << QByteArray("  RESTART ") << true;
    QTest::newRow("query of a quick command") << QByteArray("signal") << true;
    QTest::newRow("number with its argument") << QByteArray("number=3:+48600") << true;
    // "on" is a command word, but a matching beginning is not enough; the word has to end there.
    QTest::newRow("a word that starts like a command") << QByteArray("online") << false;
    // Here the word does end, yet a blank and more text follow instead of "=" and an argument, so
    // the line is plain text.
    QTest::newRow("a command word in a sentence") << QByteArray("on duty") << false;
    QTest::newRow("plain text") << QByteArray("Linia 2") << false;
    // A default QByteArray is null as well as empty; the answer must be false, not a failure.
    QTest::newRow("empty") << QByteArray() << false;
}

void TestCommands::commandLinesAreKnown()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, command);
    QCOMPARE(Commands::isCommandLine(line), command);
}

// Runs with a QCoreApplication, so no display is needed. The .moc file is included below because a
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
