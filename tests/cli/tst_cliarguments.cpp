// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/cliarguments.h"
#include "cli/codebook.h"
#include "profiles/secrets.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The command line of quellnode-cli, its code file and what it masks: what a user types is
// taken or refused with a reason, and a code never comes from the command line.
class TestCliArguments : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the slot of the same name plus _data: the second fills a table and
    // the first runs once per row, so the two names must change together.
    void taken_data();
    void taken();
    void refused_data();
    void refused();
    void portsFileAddsToRepeatedPorts();
    void oneDeviceUnderTwoNamesIsRefused();
    void codeBook_data();
    void codeBook();
    void badCodeFile_data();
    void badCodeFile();
    void codeLinesForPortsNotInTheRun();
    void codeFileReadableByOthers();
    void secretsMasked_data();
    void secretsMasked();
};

// Column names and types here must match the QFETCH calls in taken(). The command goes in as an
// int and taken() casts the parsed one the same way, so the two are compared as plain numbers.
void TestCliArguments::taken_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("command");
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<bool>("dryRun");

    using C = CliArguments::Command;
    // A bare string literal streamed into a row is stored as a QString, which the profile column
    // expects. The QByteArray columns further down need an explicit QByteArray instead.
    QTest::newRow("ports") << QStringList{"ports"} << int(C::Ports) << QStringList() << ""
                           << false;
    // With nothing after it, --json is a plain flag. The fleet tests put a path after it, so its
    // value is optional and parsing must accept both forms.
    QTest::newRow("ports as JSON, flag only") << QStringList{"ports", "--json"} << int(C::Ports)
                                               << QStringList() << "" << false;
    // Ports come back as typed and in the order given: COM3 stays COM3 here and is not turned into
    // a device path.
    QTest::newRow("read, ports repeated, COMn and a path")
        << QStringList{"read", "--port", "ttyUSB0", "--port", "COM3", "--port", "/dev/pts/4"}
        << int(C::Read) << QStringList{"ttyUSB0", "COM3", "/dev/pts/4"} << "" << false;
    QTest::newRow("save one port") << QStringList{"save", "--port", "ttyUSB0", "--out", "a.json"}
                                   << int(C::Save) << QStringList{"ttyUSB0"} << "" << false;
    QTest::newRow("compare") << QStringList{"compare", "p.json", "--port", "ttyACM0"}
                             << int(C::Compare) << QStringList{"ttyACM0"} << "p.json" << false;
    // The command is the first word that is neither an option nor an option's value, so apply is
    // found behind --port ttyUSB1, and p.json, the next such word, is the profile.
    QTest::newRow("apply, options before the command")
        << QStringList{"--port", "ttyUSB1", "apply", "--dry-run", "p.json"} << int(C::Apply)
        << QStringList{"ttyUSB1"} << "p.json" << true;
}

void TestCliArguments::taken()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, command);
    QFETCH(QStringList, ports);
    QFETCH(QString, profile);
    QFETCH(bool, dryRun);

    // The outcome is compared first. A failed QCOMPARE leaves the function, so a refused row
    // reports that and not a string of mismatched fields.
    const CliArguments parsed = CliArguments::parse(arguments);
    QCOMPARE(parsed.outcome, CliArguments::Outcome::Run);
    QCOMPARE(int(parsed.command), command);
    QCOMPARE(parsed.ports, ports);
    QCOMPARE(parsed.profilePath, profile);
    QCOMPARE(parsed.dryRun, dryRun);
}

// The reason is a fragment that the message must contain, not the whole text, so the wording
// around it can change without touching the table.
void TestCliArguments::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");

    // Expected wherever a code is typed on the command line: the message has to name the option
    // that takes a code file.
    const QString noCode = QStringLiteral("--code-file");
    QTest::newRow("a code as an option") << QStringList{"read", "--port", "a", "--code", "1234"}
                                         << noCode;
    QTest::newRow("a code with =") << QStringList{"read", "--port", "a", "--code=1234"} << noCode;
    QTest::newRow("a code as -c") << QStringList{"read", "-c", "1234", "--port", "a"} << noCode;
    // This row has three errors: a code, an unknown option and no command. The one about the code
    // must win.
    QTest::newRow("--code beside another error") << QStringList{"--code", "1234", "--bogus"}
                                                  << noCode;
    QTest::newRow("no command") << QStringList{"--port", "a"} << "Brak polecenia";
    QTest::newRow("unknown command") << QStringList{"write", "--port", "a"}
                                     << "Nieznane polecenie „write”";
    QTest::newRow("unknown option") << QStringList{"read", "--port", "a", "--fast"} << "fast";
    QTest::newRow("no port") << QStringList{"read"} << "podaj port";
    QTest::newRow("apply without a profile") << QStringList{"apply", "--port", "a"}
                                             << "brak pliku profilu";
    // read takes no profile, so a second word after it has no meaning and is refused, not ignored.
    QTest::newRow("a stray word") << QStringList{"read", "x", "--port", "a"}
                                  << "Nadmiarowy argument „x”";
    // The row gives --out, so the second port is the one thing left to refuse.
    QTest::newRow("save to two ports")
        << QStringList{"save", "--port", "a", "--port", "b", "--out", "f"} << "jeden port";
    QTest::newRow("save without --out") << QStringList{"save", "--port", "a"} << "--out";
    QTest::newRow("dry run outside apply") << QStringList{"read", "--port", "a", "--dry-run"}
                                           << "--dry-run nie działa z poleceniem read";
    // The two strings differ but name one device, so duplicates have to be looked for after the
    // name is resolved, not in the typed text.
    QTest::newRow("one device named twice")
        << QStringList{"read", "--port", "ttyUSB0", "--port", "/dev/ttyUSB0"} << "dwa razy";
    QTest::newRow("timeout not a number") << QStringList{"read", "--port", "a", "--timeout", "x"}
                                          << "--timeout";
    // The ports file is read while the arguments are parsed, so a missing one is a usage error
    // like the others.
    QTest::newRow("ports file missing") << QStringList{"read", "--ports", "/nonexistent/ports"}
                                        << "/nonexistent/ports";
}

void TestCliArguments::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);

    const CliArguments parsed = CliArguments::parse(arguments);
    QCOMPARE(parsed.outcome, CliArguments::Outcome::UsageError);
    QVERIFY2(parsed.message.contains(reason), qPrintable(parsed.message));
    // Rows that type a code use 1234, and a message quoting the offending argument would print it.
    // For rows without a code this check holds trivially.
    QVERIFY2(!parsed.message.contains("1234"), qPrintable(parsed.message));
}

// The file holds a comment, a blank line, and a name with spaces around it and a CR LF ending. Two
// names must remain, trimmed, and they follow the port given with --port.
void TestCliArguments::portsFileAddsToRepeatedPorts()
{
    QTemporaryDir dir;
    QFile file(dir.filePath("ports.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("# bench 2\nttyUSB1\n\n  ttyUSB2  \r\n");
    // Closing writes out the buffered bytes; parse() opens the file by its name and would
    // otherwise find it empty.
    file.close();
    const CliArguments parsed =
        CliArguments::parse({"read", "--port", "ttyUSB0", "--ports", file.fileName()});
    QCOMPARE(parsed.outcome, CliArguments::Outcome::Run);
    QCOMPARE(parsed.ports, QStringList({"ttyUSB0", "ttyUSB1", "ttyUSB2"}));
}

// Neither path can be turned into the other by adding or dropping /dev/, so the duplicate shows
// only when the symbolic link is followed. A regular file is enough to play the device.
void TestCliArguments::oneDeviceUnderTwoNamesIsRefused()
{
    QTemporaryDir dir;
    QFile device(dir.filePath("ttyUSB0"));
    QVERIFY(device.open(QIODevice::WriteOnly));
    device.close();
    QVERIFY(QFile::link(device.fileName(), dir.filePath("by-id-adapter")));
    const CliArguments parsed = CliArguments::parse(
        {"read", "--port", device.fileName(), "--port", dir.filePath("by-id-adapter")});
    QCOMPARE(parsed.outcome, CliArguments::Outcome::UsageError);
    QVERIFY2(parsed.message.contains("dwa razy"), qPrintable(parsed.message));
}

// An empty code column means that codeFor() must return no value at all.
void TestCliArguments::codeBook_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QByteArray>("code");

    QTest::newRow("one code for all") << QByteArray("1234\n") << "ttyUSB7" << QByteArray("1234");
    QTest::newRow("one code, CR LF and a comment")
        << QByteArray("# bench\r\n1234\r\n") << "ttyUSB7" << QByteArray("1234");
    QTest::newRow("per port, by device name")
        << QByteArray("ttyUSB0 1111\nttyUSB1 2222\n") << "ttyUSB1" << QByteArray("2222");
    QTest::newRow("per port, named by path in the file")
        << QByteArray("/dev/ttyUSB1 2222\n") << "ttyUSB1" << QByteArray("2222");
    // COM numbers start at 1 and ttyS numbers at 0, so COM2 in the file is the code for
    // /dev/ttyS1.
    QTest::newRow("COMn in the file") << QByteArray("COM2 3333\n") << "/dev/ttyS1"
                                      << QByteArray("3333");
    // A line with one word is the code for ports without a line of their own; a line with two
    // words is a port and its code.
    QTest::newRow("a port not listed takes the code alone")
        << QByteArray("ttyUSB0 1111\n9999\n") << "ttyUSB5" << QByteArray("9999");
    // The literal is split because a hex escape takes in the hex digits that follow it: "\xbf1234"
    // would be read as one oversized escape.
    QTest::newRow("an editor's byte order mark") << QByteArray("\xef\xbb\xbf" "1234\n") << "ttyUSB7"
                                                  << QByteArray("1234");
    QTest::newRow("a port not listed and no code alone")
        << QByteArray("ttyUSB0 1111\n") << "ttyUSB5" << QByteArray();
}

void TestCliArguments::codeBook()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, port);
    QFETCH(QByteArray, code);

    QString error;
    const std::optional<CodeBook> book = CodeBook::parse(file, &error);
    QVERIFY2(book, qPrintable(error));
    const std::optional<QByteArray> found = book->codeFor(port);
    // value_or() makes a missing code and an empty one look alike, so the next comparison checks
    // separately whether a value was returned.
    QCOMPARE(found.value_or(QByteArray()), code);
    QCOMPARE(bool(found), !code.isEmpty());
}

void TestCliArguments::badCodeFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");

    QTest::newRow("empty") << QByteArray("\n# nothing\n") << "nie zawiera kodu";
    QTest::newRow("two codes alone") << QByteArray("1234\n5678\n") << "wiersz 2";
    // The same device in two spellings counts as a repeat. The message names the second line,
    // counted from 1.
    QTest::newRow("a port twice") << QByteArray("ttyUSB0 1\n/dev/ttyUSB0 2\n") << "wiersz 2";
    // Split so that the 4 does not become part of the hex escape. The message gives the byte's hex
    // value, as the byte itself would not be visible.
    QTest::newRow("a control byte in a code") << QByteArray("ttyUSB0 12\x1b" "4\n")
                                              << "wiersz 1: kod zawiera bajt sterujący 0x1B";
}

void TestCliArguments::badCodeFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);

    QString error;
    QVERIFY(!CodeBook::parse(file, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void TestCliArguments::codeLinesForPortsNotInTheRun()
{
    QString error;
    const std::optional<CodeBook> book =
        CodeBook::parse("ttyUSB0 1111\nttyUSB9 2222\n3333\n", &error);
    QVERIFY(book);
    QCOMPARE(book->portsNotIn({"/dev/ttyUSB0", "ttyUSB1"}), QStringList({"ttyUSB9"}));
    // The first control byte is the one named, so CR (0x0D) is reported and not the LF behind it.
    QCOMPARE(CodeBook::problem("12\r\nname=x"), QStringLiteral("kod zawiera bajt sterujący 0x0D"));
    QVERIFY(CodeBook::problem("12 34").isEmpty());
}

void TestCliArguments::codeFileReadableByOthers()
{
    QTemporaryDir dir;
    QFile file(dir.filePath("codes"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("1234\n");
    file.close();
    // Set explicitly, because the permissions a new file gets depend on the umask of whoever runs
    // the test.
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(!CodeBook::readableByOthers(file.fileName()));
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QVERIFY(CodeBook::readableByOthers(file.fileName()));
}

// The masking functions run here, while the rows are built, and secretsMasked() just compares. The
// mask is four asterisks whatever the length: six, five and four characters give the same result.
void TestCliArguments::secretsMasked_data()
{
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<QByteArray>("expected");

    using F = SettingsField;
    QTest::newRow("GPRS password") << Secrets::shownSetting(F::GPRSAPN, R"("internet","user","s3cret")")
                                   << QByteArray(R"("internet","user","****")");
    // The comma inside the quotes belongs to the password. Splitting at each comma would leave
    // part of it readable.
    QTest::newRow("GPRS password with a comma")
        << Secrets::shownSetting(F::GPRSAPN, R"("a","u","s3,cret")")
        << QByteArray(R"("a","u","****")");
    // An empty password stays empty, so the output still tells that none is set.
    QTest::newRow("GPRS without a password") << Secrets::shownSetting(F::GPRSAPN, R"("a","","")")
                                             << QByteArray(R"("a","","")");
    QTest::newRow("GPRS with two parts") << Secrets::shownSetting(F::GPRSAPN, R"("a","u")")
                                         << QByteArray(R"("a","u")");
    QTest::newRow("code") << Secrets::shownSetting(F::CODE, "1234") << QByteArray("****");
    QTest::newRow("PIN") << Secrets::shownSetting(F::PIN, "1111") << QByteArray("****");
    QTest::newRow("name as it is") << Secrets::shownSetting(F::NAME, "Kotłownia")
                                   << QByteArray("Kotłownia");
    QTest::newRow("gprsapn= line") << Secrets::shownCommand(R"(gprsapn="iot","jan","tajne")")
                                   << QByteArray(R"(gprsapn="iot","jan","****")");
    QTest::newRow("code= line") << Secrets::shownCommand("code=4321") << QByteArray("code=****");
    QTest::newRow("pin= line") << Secrets::shownCommand("pin=1111") << QByteArray("pin=****");
    // The command is what stands before the first equals sign. Here that is name, so the pin=
    // inside its value is plain text and stays.
    QTest::newRow("other line") << Secrets::shownCommand("name=pin=1") << QByteArray("name=pin=1");
}

void TestCliArguments::secretsMasked()
{
    QFETCH(QByteArray, shown);
    QFETCH(QByteArray, expected);
    QCOMPARE(shown, expected);
}

QTEST_GUILESS_MAIN(TestCliArguments)
#include "tst_cliarguments.moc"
