// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "profiles/profilefile.h"
#include "ser2netgateway.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <csignal>
#include <deque>

// quellnode-cli as an installer runs it: the built program against real simulators, each a
// process of its own on a real pseudo-terminal, started by the test. Every simulator logs
// every byte it receives, so what went out is held against what the run printed and reported.
class TestCliFleet : public QObject
{
    Q_OBJECT

private slots:
    // Both run around each test function and each row of a data table, so no simulator, log or
    // file passes from one row to the next.
    void init();
    void cleanup();

    void eightControllersAtOnce();
    void refusedProfileSendsNothingAnywhere();
    void codeGivenAsArgumentIsRefused();
    void refusedBeforeAnyPortIsOpened_data();
    void refusedBeforeAnyPortIsOpened();
    void codeFromTheEnvironment();
    void codesPerPortFromAFileReadableByOthers();
    void saveWritesTheProfileTheWindowWrites();
    void ctrlCStopsAfterTheLineInProgress();
    void localAndNetworkPortsAtOnce();

private:
    // One running simulator. The link is the path the tests hand to --port, and the log is
    // compared byte for byte. QProcess cannot be moved, so it is held by pointer to let a Sim move
    // into m_sims.
    struct Sim
    {
        std::unique_ptr<QProcess> process;
        QString link;
        QString log;
    };
    // What a finished run left behind. An exit code of -1 means the program did not end by itself.
    struct Run
    {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    // A simulator with its line at <dir>/<name>, logging to <dir>/<name>.log.
    Sim &startSim(const QString &name, const QStringList &extra = {});
    // Environment entries have the form NAME=value.
    Run cli(const QStringList &arguments, const QStringList &environment = {},
            int timeoutMs = 60000);
    QByteArray logOf(const Sim &sim) const;
    QString writeFile(const QString &name, const QByteArray &bytes);
    QString codeFile(const QByteArray &text);
    static QJsonObject portOf(const QJsonDocument &report, const QString &port);
    static QByteArray bytesOf(const QJsonValue &value);

    // Declared before m_sims, so it is destroyed after the simulators whose links and logs lie in
    // it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::deque<Sim> m_sims; // references to a Sim stay valid as more start
};

namespace {

// Nineteen lines for a simulator at its factory values.
const QByteArray Profile19 = R"({
    "format": "QuellnodeTools profile",
    "formatVersion": 1,
    "saved": "2026-12-16T09:52:42Z",
    "settings": {
        "NAME": "Kotłownia 7",
        "ACNUMBER": "3",
        "CONFIRM": "1",
        "INP4CON": "1",
        "VIN_MONITOR": "0",
        "VIN_COMPARE": "1250",
        "VINHIS": "40",
        "HTTPAUTOSEND": "600",
        "HTTPVER": "0",
        "INPD1DES_H": "Alarm: gęś w kotłowni",
        "INPD1DES_L": "Spokój",
        "INPD2DES_H": "Linia 1\r\nLinia 2",
        "INPD3DES_L": "Woda opadła",
        "VIN_UP": "Jest prąd",
        "VIN_DOWN": "Brak prądu",
        "HTTPURL": "http://a.pl/q.php?id=7&t=1"
    },
    "numbers": { "1": "+48601111111", "3": "+48602222222", "5": "+48603333333" }
})";

// Builds the bytes a simulator's log must hold: a CR LF follows each command, the last one
// included, so a line that arrived cut short does not compare equal.
QByteArray lines(const QByteArrayList &commands)
{
    QByteArray bytes;
    for (const QByteArray &command : commands)
        bytes += command + "\r\n";
    return bytes;
}

} // namespace

void TestCliFleet::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // When a check in init() fails, Qt Test skips the test function, so the tests can rely on a
    // usable directory.
    QVERIFY(m_dir->isValid());
}

// Runs after a failed test too, so simulators are not left behind when a QVERIFY returns early.
// The processes are ended before the directory is removed, because their links and logs are in it.
void TestCliFleet::cleanup()
{
    for (Sim &sim : m_sims) {
        if (sim.process->state() != QProcess::NotRunning) {
            sim.process->terminate();
            sim.process->waitForFinished(5000);
        }
    }
    // Destroying a QProcess kills a process that is still running, which covers a simulator that
    // did not end within the five seconds.
    m_sims.clear();
    m_dir.reset();
}

// Returns as soon as the process is launched, without waiting for its line to appear. cli() does
// that waiting; a test that uses the link before calling cli() has to wait for it itself.
TestCliFleet::Sim &TestCliFleet::startSim(const QString &name, const QStringList &extra)
{
    Sim sim;
    sim.link = m_dir->filePath(name);
    sim.log = m_dir->filePath(name + ".log");
    sim.process = std::make_unique<QProcess>();
    // The simulator's error output appears in the test's own, while its standard output is thrown
    // away.
    sim.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.process->setStandardOutputFile(QProcess::nullDevice());
    // QUELLNODE_SIM has to be defined by the build as a quoted string, since QStringLiteral
    // accepts nothing but a literal. The extra arguments come after the fixed ones.
    sim.process->start(QStringLiteral(QUELLNODE_SIM),
                       QStringList{"--link", sim.link, "--log", sim.log, "-q", "--drift", "0",
                                   "--seed", "7"} +
                           extra);
    // The move hands over the pointer, and the QProcess itself stays where it is. The reference
    // returned stays good because a deque does not relocate its elements when one is added at the
    // end.
    m_sims.push_back(std::move(sim));
    return m_sims.back();
}

// Runs the program to its end and collects the exit code and both outputs. It blocks, so a test
// that has to act during the run must start its own QProcess, as
// ctrlCStopsAfterTheLineInProgress() does.
TestCliFleet::Run TestCliFleet::cli(const QStringList &arguments,
                                    const QStringList &environment, int timeoutMs)
{
    // Every simulator's line is there before the run starts.
    for (const Sim &sim : m_sims) {
        // Waits up to ten seconds per simulator. A simulator that does not come up gives a warning
        // and the run goes on, leaving the verdict to the calling test's checks.
        if (!QTest::qWaitFor([&] { return QFile::exists(sim.link) && QFile::exists(sim.log); },
                             10000))
            qWarning("simulator %s did not come up", qPrintable(sim.link));
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A code set in the developer's own shell would otherwise reach the program and could change
    // the result. It is removed before the test's entries are added, so a test can still set one.
    env.remove(QStringLiteral("QUELLNODE_CODE"));
    // The name ends at the first equals sign and the rest is the value, further equals signs
    // included: "QUELLNODE_CODE=1234\r\nname=X" gives the value "1234\r\nname=X".
    for (const QString &entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(env);
    // No terminal to ask on: a run that needs a code gets it from the file or the environment.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(QUELLNODE_CLI), arguments);
    Run run;
    // A run that exceeds the time is killed. Its exit status is then a crash, which turns into -1
    // below and so cannot pass for one of the program's own codes 0, 1 and 2.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Returns a marker text when the log cannot be opened. An empty result would satisfy the tests
// that expect nothing to have been sent.
QByteArray TestCliFleet::logOf(const Sim &sim) const
{
    QFile file(sim.log);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no log)");
}

// Stops the whole test program on failure, because QVERIFY leaves its function with a plain return
// and so cannot be used in one that returns a value.
QString TestCliFleet::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    // The file is closed, and its buffer written, when it goes out of scope on return, so a
    // program started afterwards with this path finds the full content.
    file.write(bytes);
    return path;
}

// Open to its owner alone, so the warning about a readable code file does not come up. The name is
// fixed: a second call in the same test replaces the first file.
QString TestCliFleet::codeFile(const QByteArray &text)
{
    const QString path = writeFile(QStringLiteral("codes"), text);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

// Looks the port up by the name given on the command line. A port that is missing gives an empty
// object, whose fields read as empty strings and so fail the comparison with an expected result.
QJsonObject TestCliFleet::portOf(const QJsonDocument &report, const QString &port)
{
    for (const QJsonValue &entry : report.object().value("ports").toArray()) {
        if (entry.toObject().value("port").toString() == port)
            return entry.toObject();
    }
    return QJsonObject();
}

// The report encodes bytes as profile files do, so the profile's decoder reads them. A value it
// cannot decode becomes a marker that matches no expected line.
QByteArray TestCliFleet::bytesOf(const QJsonValue &value)
{
    return ProfileFile::decodeValue(value).value_or(QByteArray("(not bytes)"));
}

// A dry run on the five plain controllers tells which lines the profile leads to. The real run
// then goes to eight, and its report and the simulators' logs are held against that plan, while a
// wrong code and a lost line on two others must not disturb the rest.
void TestCliFleet::eightControllersAtOnce()
{
    // Holds positions in m_sims. The plain simulators are started first, so i is both the number
    // in the name and the index.
    QList<int> plain;
    for (int i = 0; i < 5; ++i) {
        startSim(QStringLiteral("plain%1").arg(i));
        plain.append(i);
    }
    // This controller expects 9999 while the code file offers 1234.
    const Sim &wrongCode = startSim(QStringLiteral("wrongcode"), {"--code", "9999"});
    // Unlocked, so no login line uses up one of the three commands: they are setread, numread=1
    // and the first line of the profile.
    const Sim &hangsUp = startSim(QStringLiteral("hangsup"), {"--drop-after", "3", "--reconnect",
                                                              "0", "--unlocked"});
    const Sim &slow = startSim(QStringLiteral("slow"), {"--reply-gap", "300", "--chunks", "3"});
    const QString profile = writeFile(QStringLiteral("profile.json"), Profile19);
    const QString codes = codeFile("1234\n");

    // The dry run, on the five plain controllers: it reads them, logging in, and sends none
    // of the profile's lines.
    QStringList dryArguments{"apply", profile, "--dry-run", "--code-file", codes, "--json",
                             m_dir->filePath("dry.json")};
    for (int i : plain)
        dryArguments += {"--port", m_sims[i].link};
    const Run dry = cli(dryArguments);
    // Exit code 1 is no failure here: it says that differences were found. A run that finds none
    // gives 0, and one refused before it starts gives 2.
    QVERIFY2(dry.exitCode == 1, dry.err.constData()); // every one would change
    QFile dryFile(m_dir->filePath("dry.json"));
    QVERIFY(dryFile.open(QIODevice::ReadOnly));
    const QJsonDocument dryReport = QJsonDocument::fromJson(dryFile.readAll());
    QMap<int, QByteArrayList> planned;
    QMap<int, qsizetype> logBefore;
    for (int i : plain) {
        const QJsonObject port = portOf(dryReport, m_sims[i].link);
        QCOMPARE(port.value("result").toString(), QStringLiteral("differs"));
        for (const QJsonValue &line : port.value("lines").toArray())
            planned[i].append(bytesOf(line));
        // Sixteen settings and three numbers, one line each, as the simulator's factory values
        // differ from the profile in all of them.
        QCOMPARE(planned[i].size(), 19);
        // The printed lines are the report's.
        QVERIFY2(dry.out.contains("  desinpd=2:0:Linia 1\\r\\nLinia 2\n"), dry.out.constData());
        // The whole log of the dry run: the login and one read of settings and numbers, with none
        // of the 19 planned lines in it.
        QCOMPARE(logOf(m_sims[i]), lines({"setread", "1234", "setread", "numread=1"}));
        // The simulator keeps adding to the same log, so its present length marks where the real
        // run's bytes will begin.
        logBefore[i] = logOf(m_sims[i]).size();
    }

    // The run on all eight at once.
    QStringList arguments{"apply", profile, "--code-file", codes, "--json",
                          m_dir->filePath("report.json")};
    for (const Sim &sim : m_sims)
        arguments += {"--port", sim.link};
    const Run run = cli(arguments);
    // Two of the eight controllers fail, which makes the exit code 1 although the others match.
    QVERIFY2(run.exitCode == 1, run.err.constData());
    QFile reportFile(m_dir->filePath("report.json"));
    QVERIFY(reportFile.open(QIODevice::ReadOnly));
    const QJsonDocument report = QJsonDocument::fromJson(reportFile.readAll());
    QCOMPARE(report.object().value("command").toString(), QStringLiteral("apply"));
    QCOMPARE(report.object().value("dryRun").toBool(), false);
    QCOMPARE(report.object().value("ports").toArray().size(), 8);

    // Five plain: exactly the dry run's lines between the two reads, each answered, and
    // nothing differs when read back.
    const QByteArray version = "Quellnode QN-5 hw 3.1, fw 2.14 (2023-05-11)";
    for (int i : plain) {
        const Sim &sim = m_sims[i];
        const QJsonObject port = portOf(report, sim.link);
        QCOMPARE(port.value("result").toString(), QStringLiteral("matched"));
        QCOMPARE(port.value("path").toString(), sim.link);
        QCOMPARE(bytesOf(port.value("VERSION")), version);
        QCOMPARE(port.value("stillDiffers").toArray().size(), 0);
        QCOMPARE(port.value("differedBefore").toArray().size(), 19);
        // No login this time, because the dry run left these controllers unlocked. The list has 2
        // + 19 + 2 = 23 lines: a read, the profile, and the read that checks it.
        const QByteArrayList expected =
            QByteArrayList{"setread", "numread=1"} + planned[i] + QByteArrayList{"setread",
                                                                                 "numread=1"};
        QByteArrayList sent;
        for (const QJsonValue &exchange : port.value("exchanges").toArray()) {
            sent.append(bytesOf(exchange.toObject().value("line")));
            QVERIFY2(!exchange.toObject().value("answer").isNull(), sent.last().constData());
        }
        // The report and the controller's own log are compared with the same list, so the program
        // cannot report a line it did not send or send one it does not report.
        QCOMPARE(sent, expected);
        QCOMPARE(logOf(sim).mid(logBefore[i]), lines(expected));
        // Exchanges 0 and 1 are the two read commands, so 2 is the first line of the profile.
        QCOMPARE(bytesOf(port.value("exchanges").toArray().at(2).toObject().value("answer")),
                 QByteArray("OK"));
    }

    // The wrong code: refused once, nothing after it.
    const QJsonObject refused = portOf(report, wrongCode.link);
    QCOMPARE(refused.value("result").toString(), QStringLiteral("failed"));
    QCOMPARE(refused.value("failure").toString(), QStringLiteral("login-failed"));
    // The log ends with the code: after the refusal the program neither tries it again nor sends a
    // line of the profile.
    QCOMPARE(logOf(wrongCode), lines({"setread", "1234"}));
    // Searches the whole report. The slow controller logged in during this run with this very
    // code, so a successful login is covered as well as the refused one.
    QVERIFY(!report.toJson().contains("1234"));

    // The one that hung up after three commands: failed, with the lines that went out.
    const QJsonObject lost = portOf(report, hangsUp.link);
    QCOMPARE(lost.value("result").toString(), QStringLiteral("failed"));
    const QString failure = lost.value("failure").toString();
    // Either is accepted, as a lost line can show itself as a vanished device or as an answer that
    // does not come.
    QVERIFY2(failure == "device-lost" || failure == "no-answer", qPrintable(failure));
    QByteArrayList lostSent;
    for (const QJsonValue &exchange : lost.value("exchanges").toArray())
        lostSent.append(bytesOf(exchange.toObject().value("line")));
    QVERIFY2(lostSent.size() >= 3, lostSent.join(' ').constData());
    // What reached the controller is what the report lists, the three it answered at least.
    QVERIFY(lines(lostSent).startsWith(logOf(hangsUp)));
    // The log may be shorter than the report, since a line written while the controller hung up
    // need not arrive. The first three were received, so they have to be in it.
    QVERIFY(logOf(hangsUp).startsWith(lines(lostSent.mid(0, 3))));
    // The field must be present and null: a missing key would be undefined, which isNull() does
    // not accept. Null says there was no final comparison, whereas an empty list, as on the plain
    // ports, says nothing differs.
    QVERIFY(lost.value("stillDiffers").isNull());

    // Slow and in pieces: applied all the same.
    const QJsonObject slowPort = portOf(report, slow.link);
    // This controller took no part in the dry run, so its log starts with a login. The plan of a
    // plain one serves for it, because the same profile and the same factory values lead to the
    // same lines.
    QCOMPARE(slowPort.value("result").toString(), QStringLiteral("matched"));
    // The first line, taken for a code by the locked controller, went out again after it.
    QCOMPARE(logOf(slow), lines(QByteArrayList{"setread", "1234", "setread", "numread=1"} +
                                planned[plain.first()] + QByteArrayList{"setread", "numread=1"}));

    // The table names every port and its result.
    for (const Sim &sim : m_sims)
        QVERIFY2(run.out.contains(sim.link.toUtf8()), run.out.constData());
    QVERIFY(run.out.contains("zgodny"));
    QVERIFY(run.out.contains("Logowanie nieudane"));
}

// One setting that a profile may not carry is enough to refuse the whole profile, and this is
// found before either port receives a byte.
void TestCliFleet::refusedProfileSendsNothingAnywhere()
{
    const Sim &a = startSim(QStringLiteral("a"));
    const Sim &b = startSim(QStringLiteral("b"));
    const QString profile = writeFile(
        QStringLiteral("bad.json"),
        R"({"format": "QuellnodeTools profile", "formatVersion": 1, "settings": {"CODE": "0000"}})");
    const Run run = cli({"apply", profile, "--port", a.link, "--port", b.link, "--code-file",
                         codeFile("1234\n")});
    QCOMPARE(run.exitCode, 2);
    // The window's own words.
    QVERIFY2(run.err.contains("Nic nie wysłano do sterownika."), run.err.constData());
    QVERIFY2(run.err.contains("CODE"), run.err.constData());
    // cli() has waited for the log file to exist, so an empty log means that nothing arrived, not
    // that the simulator failed to start.
    QCOMPARE(logOf(a), QByteArray());
    QCOMPARE(logOf(b), QByteArray());
}

// The argument tests check the parser for this. Here the built program has to print the message,
// exit with 2 and leave the controller untouched.
void TestCliFleet::codeGivenAsArgumentIsRefused()
{
    const Sim &a = startSim(QStringLiteral("a"));
    const Run run = cli({"read", "--port", a.link, "--code", "1234"});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("--code-file"), run.err.constData());
    QVERIFY(!run.err.contains("1234"));
    QCOMPARE(logOf(a), QByteArray());
}

// Qt Test calls this before init(), so there is no temporary directory yet. The rows therefore
// hold fixed texts, and the profile for the apply row is written in the test function.
void TestCliFleet::refusedBeforeAnyPortIsOpened_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("reason");

    // Sent as it is, this value would end the code's line at CR LF, and name=X would reach the
    // controller as a command of its own.
    QTest::newRow("a line break in the code from the environment")
        << "read" << QStringList() << QStringList{"QUELLNODE_CODE=1234\r\nname=X"}
        << "kod zawiera bajt sterujący 0x0D";
    // The folder is checked before the run, not when the report is written, by which time the
    // controllers would have been talked to.
    QTest::newRow("report into a folder that is not there")
        << "read" << QStringList{"--json", "/nonexistent/raport.json"} << QStringList{"QUELLNODE_CODE=1234"}
        << "nie ma folderu /nonexistent";
    QTest::newRow("profile into a folder that is not there")
        << "save" << QStringList{"--out", "/nonexistent/profil.json"}
        << QStringList{"QUELLNODE_CODE=1234"} << "nie ma folderu /nonexistent";
    // A line break in a text is not refused as such: Profile19 has one in INPD2DES_H. This text is
    // refused because what follows the break, code=, is a controller command. The message quotes
    // that command with its value masked.
    QTest::newRow("a notification text that would run a command")
        << "apply" << QStringList() << QStringList{"QUELLNODE_CODE=1234"}
        << "polecenie sterownika „code=****”";
}

void TestCliFleet::refusedBeforeAnyPortIsOpened()
{
    QFETCH(QString, command);
    QFETCH(QStringList, options);
    QFETCH(QStringList, environment);
    QFETCH(QString, reason);

    const Sim &a = startSim(QStringLiteral("a"));
    QStringList arguments{command};
    if (command == "apply")
        arguments.append(writeFile(
            QStringLiteral("injection.json"),
            R"({"format": "QuellnodeTools profile", "formatVersion": 1,
                "settings": {"INPD3DES_H": "x\r\ncode=0000"}})"));
    // The options come last, and the environment column is handed to cli(), which sets it for this
    // run alone.
    const Run run = cli(arguments + QStringList{"--port", a.link} + options, environment);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(reason.toUtf8()), run.err.constData());
    QVERIFY(!run.err.contains("0000")); // a code is never printed
    QCOMPARE(logOf(a), QByteArray());
}

void TestCliFleet::codeFromTheEnvironment()
{
    // The code differs from the 1234 that simulators started without --code accept, so the login
    // succeeds only if the variable was really used.
    const Sim &a = startSim(QStringLiteral("a"), {"--code", "4321"});
    const Run run = cli({"read", "--port", a.link, "--json", m_dir->filePath("read.json")},
                        {"QUELLNODE_CODE=4321"});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(logOf(a), lines({"setread", "4321", "setread", "numread=1"}));
    // The settings are printed with the secrets masked, the code nowhere.
    QVERIFY2(run.out.contains("NAME           Quellnode\n"), run.out.constData());
    // The controller's dump includes its code, so the printed list has to mask that field too, not
    // just the login.
    QVERIFY(run.out.contains("CODE           ****\n"));
    QVERIFY(!run.out.contains("4321"));
    QFile file(m_dir->filePath("read.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray json = file.readAll();
    // The raw text is searched before it is parsed, so the code is found under whatever key it
    // might stand.
    QVERIFY(!json.contains("4321"));
    const QJsonObject port = portOf(QJsonDocument::fromJson(json), a.link);
    QCOMPARE(port.value("result").toString(), QStringLiteral("read"));
    QCOMPARE(port.value("numbers").toObject().value("1").toString(), QStringLiteral("+48600100200"));
}

// Each port must get the code from its own line of the file. Swapped codes would fail both logins
// and with them the exit code.
void TestCliFleet::codesPerPortFromAFileReadableByOthers()
{
    const Sim &a = startSim(QStringLiteral("a"), {"--code", "1111"});
    const Sim &b = startSim(QStringLiteral("b"), {"--code", "2222"});
    // Uses writeFile() and not codeFile(), since the permissions have to be open to others here.
    const QString codes = writeFile(QStringLiteral("codes"),
                                    QStringLiteral("%1 1111\n%2 2222\n").arg(a.link, b.link).toUtf8());
    QVERIFY(QFile::setPermissions(codes, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // The variable holds a code that neither controller accepts, so the run succeeds only if the
    // file takes precedence over it.
    const Run run = cli({"read", "--port", a.link, "--port", b.link, "--code-file", codes},
                        {"QUELLNODE_CODE=9999"}); // the file comes first
    QVERIFY2(run.exitCode == 0, run.err.constData());
    // A code file that others can read brings a warning, and the run still goes ahead and ends
    // with 0.
    QVERIFY2(run.err.contains("Uwaga: plik z kodem"), run.err.constData());
    // The line ends on both sides make this match a whole line that follows an earlier one, here
    // the setread that meets the locked controller.
    QVERIFY(logOf(a).contains("\r\n1111\r\n"));
    QVERIFY(logOf(b).contains("\r\n2222\r\n"));
}

void TestCliFleet::saveWritesTheProfileTheWindowWrites()
{
    const Sim &a = startSim(QStringLiteral("a"), {"--unlocked"});
    const QString out = m_dir->filePath("saved.json");
    // No code is given and there is no terminal to ask on. The run succeeds because the controller
    // is unlocked.
    const Run run = cli({"save", "--port", a.link, "--out", out});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const ProfileFile::ReadResult read = ProfileFile::read(file.readAll());
    QVERIFY2(read.profile, qPrintable(read.errorText));
    QCOMPARE(read.profile->settings[std::size_t(SettingsField::NAME)].value_or(""),
             QByteArray("Quellnode"));
    // The field must be absent, not empty. A profile with CODE in it is refused by apply, so
    // saving it would make a file that cannot be applied.
    QVERIFY(!read.profile->settings[std::size_t(SettingsField::CODE)]);
    QCOMPARE(read.profile->numbers.value(1), QByteArray("+48600100200"));
    QCOMPARE(logOf(a), lines({"setread", "numread=1"}));

    // Applied back to the same controller, it finds nothing to do.
    const Run again = cli({"apply", out, "--port", a.link});
    // With no differences the exit code is 0, unlike the 1 of a dry run that finds some.
    QVERIFY2(again.exitCode == 0, again.out.constData());
    // The first two lines come from save and the other two from apply. As no profile line is sent,
    // there is no second read to check the result.
    QCOMPARE(logOf(a), lines({"setread", "numread=1", "setread", "numread=1"}));
}

// Interrupts a run on two slow controllers halfway and checks that the report lists exactly the
// lines that reached them.
void TestCliFleet::ctrlCStopsAfterTheLineInProgress()
{
    const Sim &a = startSim(QStringLiteral("a"), {"--unlocked", "--reply-gap", "200"});
    const Sim &b = startSim(QStringLiteral("b"), {"--unlocked", "--reply-gap", "200"});
    const QString profile = writeFile(QStringLiteral("profile.json"), Profile19);
    // cli() is not used here, so its wait for the simulators' lines has to be done before the
    // program is started.
    for (const Sim &sim : m_sims)
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(sim.link); }, 10000));
    // Started directly because the signal must be sent while the program runs, and cli() returns
    // only when it has ended.
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(QUELLNODE_CLI),
                  {"apply", profile, "--port", a.link, "--port", b.link, "--json",
                   m_dir->filePath("report.json")});
    // A few of the profile's lines are through on the first controller.
    QTRY_VERIFY_WITH_TIMEOUT(logOf(a).contains("inp4con=1\r\n"), 20000);
    ::kill(pid_t(process.processId()), SIGINT);
    // The signal went to the program alone, so the simulators keep running and can log what was
    // still on its way. The program has to end by itself within this time.
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 1);
    const QByteArray out = process.readAllStandardOutput();
    QVERIFY2(out.contains("Przerwano (Ctrl+C)."), out.constData());
    QVERIFY2(out.contains("Wysłane wiersze profilu:"), out.constData());

    QFile file(m_dir->filePath("report.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The report is written after an interruption as well, with the exchanges up to that point.
    const QJsonDocument report = QJsonDocument::fromJson(file.readAll());
    for (const Sim *sim : {&a, &b}) {
        const QJsonObject port = portOf(report, sim->link);
        QCOMPARE(port.value("failure").toString(), QStringLiteral("interrupted"));
        QByteArrayList sent;
        for (const QJsonValue &exchange : port.value("exchanges").toArray())
            sent.append(bytesOf(exchange.toObject().value("line")));
        // A complete run on an unlocked controller has 2 + 19 + 2 = 23 exchanges, so fewer prove
        // that it stopped early. The log is then polled and not read once, because the simulator
        // writes it in its own process and may lag behind.
        QVERIFY(sent.size() < 23);
        // Every line the report lists reached the controller whole, and nothing else did.
        QTRY_COMPARE(logOf(*sim), lines(sent));
    }
}

// One run over a local port and two controllers behind a ser2net gateway, raw TCP and
// RFC 2217, all at once.
void TestCliFleet::localAndNetworkPortsAtOnce()
{
    const Sim &local = startSim(QStringLiteral("local"));
    const Sim &raw = startSim(QStringLiteral("raw"));
    const Sim &telnet = startSim(QStringLiteral("telnet"));
    // The gateway is given two of these links before cli() is called, so the wait inside cli()
    // would come too late.
    for (const Sim &sim : m_sims)
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(sim.link); }, 10000));
    // A local object, so it is gone when the test returns, before cleanup() ends the simulators
    // behind it.
    Ser2NetGateway gateway;
    QString error;
    QVERIFY2(gateway.start(raw.link, telnet.link, &error), qPrintable(error));
    const QString profile = writeFile(QStringLiteral("profile.json"), Profile19);
    const Run run = cli({"apply", profile, "--port", local.link, "--port", gateway.rawName(),
                         "--port", gateway.rfc2217Name(), "--code-file", codeFile("1234\n"),
                         "--json", m_dir->filePath("report.json")});
    // Exit code 0 after an apply that sent lines: none of the three ports failed and none still
    // differs.
    QVERIFY2(run.exitCode == 0, (run.out + run.err).constData());
    QFile file(m_dir->filePath("report.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonDocument report = QJsonDocument::fromJson(file.readAll());
    for (const QString &port : {local.link, gateway.rawName(), gateway.rfc2217Name()})
        QCOMPARE(portOf(report, port).value("result").toString(), QStringLiteral("matched"));
    // Behind the gateway the controllers got what the local one got.
    QCOMPARE(logOf(raw), logOf(local));
    // Byte for byte the same, login included. RFC 2217 carries its port control inside the Telnet
    // stream, and none of those bytes may get through to the controller.
    QCOMPARE(logOf(telnet), logOf(local));
}

QTEST_GUILESS_MAIN(TestCliFleet)
#include "tst_clifleet.moc"
