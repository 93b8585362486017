// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "simcommandline.h"
#include "simcontroller.h"

#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

// Runs a simulated controller on a real pseudo-terminal and checks, mostly byte for byte, what
// comes back over the line. A Rig starts the controller and then opens its device with a ToolSide.
// A test writes command lines there and waits with the QTRY_ macros, which keep the event loop
// running so that both ends can work while it waits. Most checks are table-driven: a _data slot
// lays out rows, and the slot it is named after runs once for each. The command-line tests at the
// end need no terminal; they compare parse results with expected ones.
Q_DECLARE_METATYPE(SimOptions)
Q_DECLARE_METATYPE(SimSettings::Field)

namespace {

// The tool's end of the line, opened the way the tool opens a serial device, with plain POSIX
// calls so nothing of the tool is needed here. Like the tool, it reads as soon as bytes arrive,
// so what one write of the controller brings shows up as one read.
class ToolSide
{
public:
    // O_NONBLOCK lets readAvailable() loop until nothing is left instead of hanging on an idle
    // line, and O_NOCTTY keeps the device from becoming the test process's controlling terminal.
    explicit ToolSide(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
        // A failed open leaves the notifier null and the object otherwise usable; isOpen() tells,
        // and Rig::ready() asks it before a test goes on.
        if (m_fd < 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        // The notifier is both sender and context, so the connection ends with it. The lambda
        // keeps this, so a ToolSide must stay at its address; the unique_ptr member and the
        // declared destructor leave it neither copyable nor movable.
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [this] { readAvailable(); });
    }
    ~ToolSide()
    {
        // The notifier goes before the descriptor is closed; otherwise it would still watch a
        // number that is closed or already given to another file.
        m_notifier.reset();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }

    // Goes on until the whole text is written: if a write of 10 bytes takes 6, the next starts at
    // offset 6 with 4 to go. A full buffer or an interrupted call is tried again, other errors
    // give up silently, and the test then notices by the missing reply.
    void send(QByteArrayView data)
    {
        for (qsizetype sent = 0; sent < data.size();) {
            const ssize_t n = ::write(m_fd, data.data() + sent, size_t(data.size() - sent));
            if (n <= 0 && errno != EAGAIN && errno != EINTR)
                return;
            // A failed write returns -1; clamping it to 0 keeps the offset from moving backwards
            // before the retry.
            sent += std::max<ssize_t>(n, 0);
        }
    }

    // Everything received so far.
    const QByteArray &received()
    {
        // Picks up waiting bytes itself, so a check does not depend on the notifier having fired.
        // The reference returned is to the growing buffer: a test that wants the text as of now
        // has to copy it.
        readAvailable();
        return m_received;
    }
    bool endsWith(QByteArrayView tail) { return received().endsWith(tail); }
    // Number of reads that returned data.
    int reads() const { return m_reads; }
    bool hungUp()
    {
        // Once set, the mark stays, and bytes that came before the hang-up remain in received().
        readAvailable();
        return m_hungUp;
    }

private:
    void readAvailable()
    {
        // Anything longer than 4096 bytes takes several turns of the loop, and each turn counts as
        // a read of its own.
        char buf[4096];
        for (;;) {
            // Three ways out of one call: data is stored and the loop tries again, an end of file
            // or EIO is a hang-up, and any other error, such as EAGAIN on a drained line, just
            // returns until more arrives.
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n > 0) {
                m_received.append(buf, n);
                ++m_reads;
                continue;
            }
            if (n == 0 || (n < 0 && errno == EIO)) {
                // The controller hung up; the descriptor stays readable, so stop watching it.
                m_hungUp = true;
                // The notifier exists whenever this is reached: without an open descriptor read()
                // fails with EBADF, which is not taken as a hang-up.
                m_notifier->setEnabled(false);
            }
            return;
        }
    }

    int m_fd;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_received;
    // Counts successful read() calls, not replies; faultModes() uses it to see that a dump came in
    // pieces.
    int m_reads = 0;
    bool m_hungUp = false;
};

// A started simulator with the tool's end opened.
struct Rig
{
    // The order matters: the device path is asked for after start() has succeeded. If start()
    // fails, tool stays null and error is what start() was given to fill in, so tests check
    // ready() before they touch tool.
    explicit Rig(const SimOptions &options) : sim(options)
    {
        started = sim.start(&error);
        if (started)
            tool = std::make_unique<ToolSide>(sim.devicePath());
    }
    bool ready() const { return started && tool && tool->isOpen(); }

    // Declared before tool, hence destroyed after it: the tool's descriptor is closed while the
    // controller still exists.
    SimController sim;
    std::unique_ptr<ToolSide> tool;
    bool started = false;
    // Filled by start() alone; a device that could not be opened makes ready() false without
    // adding any text here.
    QString error;
};

// The base for the rigs here: a test changes just the option it is about, so its result can be put
// down to that option.
SimOptions quietOptions(bool unlocked)
{
    SimOptions options;
    options.startUnlocked = unlocked;
    options.driftIntervalMs = 0; // exact values in every reply
    options.seed = 7;
    return options;
}

// The items of the last framed reply at the end of text: after the last start marker, up to
// the end marker and trailer.
QList<QByteArray> framedItems(const QByteArray &text, char start, qsizetype endLength)
{
    // With no start marker lastIndexOf() gives -1, so the text is taken from its first byte.
    // Taking the last marker skips the "OK" lines that setting commands leave in front of the
    // frame.
    const qsizetype from = text.lastIndexOf(start) + 1;
    // endLength covers marker and trailer together, 6 for "####" with CR LF. For "*a", the
    // separator and "b####" with CR LF, 10 bytes in all, from is 1 and 10 - 6 - 1 = 3 bytes
    // remain, which split into "a" and "b".
    return text.mid(from, text.size() - endLength - from).split('\x1e');
}

const QByteArray unknownCommand = "Nieznana komenda\r\n";

// The commands of the Console page's 37 quick-command buttons, in grid order, as the tool
// sends them (without the line end). Written out here, not taken from the tool, so that a
// spelling that differs between the two shows.
const char *const quickCommands[] = {
    "adcprint=1", "adcprint=2", "adcprint=3", "adcprint=0",    "code?",         "name?",
    "uptime",     "httpsend",   "httpurl?",   "httpver?",      "httpautosend?", "version",
    "help",       "dthtread",   "dthhread",   "ptread?",       "dsread",        "gprsapn?",
    "signal",     "pin?",       "inp4con?",   "inp4count?",    "confirm?",      "acnumber?",
    "vinread",    "vinset?",    "vinhis?",    "settingsseret", "restart",       "inp1aread",
    "inp2aread",  "inp3aread",  "monitoron?", "upinpd?",       "inpd",          "outs",
    "time?",
};
// The array takes its size from the list, so a line lost or doubled while editing stops the build
// here.
static_assert(std::size(quickCommands) == 37, "one per quick-command button");

// A command line as the fields of SimCommandLine, one "name=value" each, so that a difference
// shows by name.
QStringList describe(const SimCommandLine &commandLine)
{
    // The outcome and the message are left out, and the tests check them on their own. A field
    // missing from this list would compare as equal whatever the parser did with it, so a new
    // option needs a line here too.
    const SimOptions &o = commandLine.options;
    const auto flag = [](bool on) { return on ? QStringLiteral("yes") : QStringLiteral("no"); };
    return {
        QStringLiteral("code=") + QString::fromLocal8Bit(o.code),
        QStringLiteral("unlocked=") + flag(o.startUnlocked),
        QStringLiteral("replyGapMs=%1").arg(o.replyGapMs),
        QStringLiteral("driftIntervalMs=%1").arg(o.driftIntervalMs),
        QStringLiteral("adcprintIntervalMs=%1").arg(o.adcprintIntervalMs),
        QStringLiteral("chunkMaxBytes=%1").arg(o.chunkMaxBytes),
        QStringLiteral("chunkMaxDelayMs=%1").arg(o.chunkMaxDelayMs),
        QStringLiteral("noiseLines=") + flag(o.noiseLines),
        QStringLiteral("crOnlyLineEnds=") + flag(o.crOnlyLineEnds),
        QStringLiteral("trailingText=") + flag(o.trailingText),
        QStringLiteral("dropAfterCommands=%1").arg(o.dropAfterCommands),
        QStringLiteral("seed=%1").arg(o.seed),
        QStringLiteral("linkPath=") + commandLine.linkPath,
        QStringLiteral("logPath=") + commandLine.logPath,
        QStringLiteral("reconnectMs=%1").arg(commandLine.reconnectMs),
        QStringLiteral("quiet=") + flag(commandLine.quiet),
    };
}

} // namespace

// Qt Test runs the private slots in the order declared. The class has no fields, and each test
// that talks to a controller builds its own Rig, so no setting or login carries over from one test
// or row to the next.
class TestSimController : public QObject
{
    Q_OBJECT

private slots:
    void lockedUntilTheCodeIsGiven();
    void lineEnds_data();
    void lineEnds();
    void framedReplies_data();
    void framedReplies();
    void settingCommandsShowInLaterReplies_data();
    void settingCommandsShowInLaterReplies();
    void quickCommandsAreAnswered_data();
    void quickCommandsAreAnswered();
    void newCodeIsAskedForAfterRestart();
    void adcprintPrintsPeriodically();
    void valuesDrift();
    void faultModes_data();
    void faultModes();
    void noiseLineComesBeforeTheReply();
    void lineDropsAfterCommands();
    void notificationTextEndsWithItsCommand_data();
    void notificationTextEndsWithItsCommand();
    void commandTableKnows_data();
    void commandTableKnows();
    void commandLineAccepted_data();
    void commandLineAccepted();
    void commandLineRefused_data();
    void commandLineRefused();
    void commandLineAsksForHelp();
};

void TestSimController::lockedUntilTheCodeIsGiven()
{
    Rig rig(quietOptions(false));
    QVERIFY2(rig.ready(), qPrintable(rig.error));
    ToolSide &tool = *rig.tool;
    // The prompt has no line end, so whatever the controller says next follows directly on the
    // dashes.
    const QByteArray prompt = "Podaj kod autoryzacji:----";

    // A known command sent while locked gets the prompt in place of its reply.
    tool.send("setread\r\n");
    QTRY_COMPARE(tool.received(), prompt);

    // The empty line (a cancelled code dialog) gets nothing: the next bytes are the answer to
    // the wrong code, right after the prompt.
    tool.send("\r\n");
    tool.send("4321\r\n");
    // A wrong code brings the refusal and then a fresh prompt. Comparing the whole text also shows
    // that the empty line added nothing.
    QTRY_COMPARE(tool.received(), prompt + "Bledny kod\r\n" + prompt);
    QVERIFY(!rig.sim.isUnlocked());

    tool.send("1234\r\n");
    QTRY_VERIFY(rig.sim.isUnlocked());
    QTRY_COMPARE(tool.received(), prompt + "Bledny kod\r\n" + prompt + "Zalogowano\r\n");
    // The code must not come back: a terminal line left in echo mode would return the input among
    // the replies.
    QVERIFY(!tool.received().contains("1234"));
}

void TestSimController::lineEnds_data()
{
    // One row gives the writes to make, the lines the controller should report through
    // commandReceived, and the bytes it should answer. The last two can differ: an empty line is
    // reported but gets no answer.
    QTest::addColumn<QByteArrayList>("writes");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArray>("replies");

    const QByteArray name = "name=Quellnode\r\n";
    const QByteArray outs = "OUT0=0 OUT1=0 OUT2=0 OUT3=0 OUT4=0\r\n";
    QTest::newRow("CR LF") << QByteArrayList{"name?\r\nouts\r\n"} << QByteArrayList{"name?", "outs"}
                           << name + outs;
    // Nothing follows the last CR, so it has to end the line at once, without waiting to see
    // whether an LF comes.
    QTest::newRow("CR alone, as typed in the console")
        << QByteArrayList{"name?\routs\r"} << QByteArrayList{"name?", "outs"} << name + outs;
    QTest::newRow("LF alone") << QByteArrayList{"name?\nouts\n"} << QByteArrayList{"name?", "outs"}
                              << name + outs;
    // The CR ends "name?" in the first read, and the LF that opens the second still belongs to it.
    // Taken as a line end of its own, it would put an empty line between the two commands.
    QTest::newRow("CR LF split across two reads") << QByteArrayList{"name?\r", "\nouts\r\n"}
                                                  << QByteArrayList{"name?", "outs"} << name + outs;
    QTest::newRow("command split across two reads")
        << QByteArrayList{"na", "me?\r\n"} << QByteArrayList{"name?"} << name;
    // The LF ends "name?" and the CR after it ends a line with nothing in it: three lines are
    // seen, two are answered.
    QTest::newRow("LF CR is two line ends") << QByteArrayList{"name?\n\routs\r\n"}
                                            << QByteArrayList{"name?", "", "outs"} << name + outs;
}

void TestSimController::lineEnds()
{
    QFETCH(QByteArrayList, writes);
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArray, replies);

    Rig rig(quietOptions(true));
    QVERIFY2(rig.ready(), qPrintable(rig.error));
    // Both spies are attached before the first write, so their counts start with it.
    QSignalSpy reads(&rig.sim.line(), &PseudoTerminal::received);
    QSignalSpy commands(&rig.sim, &SimController::commandReceived);
    for (const QByteArray &write : writes) {
        // Waiting for the count to grow by one keeps the writes apart. Sent back to back, two of
        // them could sit in the buffer together and arrive as one read, and the rows about split
        // input would test nothing.
        const qsizetype before = reads.size();
        rig.tool->send(write);
        // Each write is its own read on the controller's side.
        QTRY_COMPARE(reads.size(), before + 1);
    }
    QTRY_COMPARE(rig.tool->received(), replies);
    QByteArrayList seen;
    // The first signal argument is the line without its line end, the empty one included.
    for (const QList<QVariant> &args : commands)
        seen.append(args.at(0).toByteArray());
    QCOMPARE(seen, lines);
}

void TestSimController::framedReplies_data()
{
    // The end column holds the end marker together with the trailer, since the two are cut off the
    // reply as one piece.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<char>("start");
    QTest::addColumn<QByteArray>("end");
    QTest::addColumn<int>("items");

    QTest::newRow("settings dump") << QByteArray("setread") << '*' << QByteArray("####\r\n") << 42;
    QTest::newRow("input reading") << QByteArray("inpread") << '!' << QByteArray("@@@@\r\n") << 29;
    // This trailer has two line ends, so the marker and trailer make 8 bytes, against 6 for the
    // other two frames.
    QTest::newRow("number list") << QByteArray("numread=1") << '^' << QByteArray("&&&&\r\n\r\n")
                                 << 8;
}

void TestSimController::framedReplies()
{
    QFETCH(QByteArray, request);
    QFETCH(char, start);
    QFETCH(QByteArray, end);
    QFETCH(int, items);

    Rig rig(quietOptions(true));
    QVERIFY2(rig.ready(), qPrintable(rig.error));
    ToolSide &tool = *rig.tool;
    tool.send(request + "\r\n");
    QTRY_VERIFY(tool.endsWith(end));
    // A copy, because the buffer behind received() grows with the next answer and the comparison
    // below needs the text as it was.
    const QByteArray reply = tool.received();

    // The trailer is exactly what follows the end markers: the next command's answer comes
    // right after it.
    tool.send("name?\r\n");
    QTRY_COMPARE(tool.received(), reply + "name=Quellnode\r\n");

    QCOMPARE(reply.at(0), start);
    // A second start marker inside an item would make framedItems() begin too late and return too
    // few items.
    QCOMPARE(reply.count(start), 1);
    const QList<QByteArray> parts = framedItems(reply, start, end.size());
    QCOMPARE(parts.size(), items);
    for (qsizetype i = 0; i < parts.size(); ++i)
        QVERIFY2(!parts[i].isEmpty(), qPrintable(QString::number(i))); // blank stands for empty
}

void TestSimController::settingCommandsShowInLaterReplies_data()
{
    // The commands run first, the request then fetches a frame, and item is the index in that
    // frame: a SimSettings field for the dump, a ReadingItem for the input reading, and the slot
    // number less one for the number list.
    QTest::addColumn<QByteArray>("commands");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("item");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray longName(40, 'n');
    QTest::newRow("name= in the dump") << QByteArray("name=Bojler\r\n") << QByteArray("setread")
                                       << int(SimSettings::NAME) << QByteArray("Bojler");
    // 40 bytes go in and the first 32 are kept: text that is too long is cut, not refused.
    QTest::newRow("name= cut to 32 bytes")
        << QByteArray("name=" + longName + "\r\n") << QByteArray("setread")
        << int(SimSettings::NAME) << longName.left(32);
    QTest::newRow("pin= cut to 4 bytes") << QByteArray("pin=123456\r\n") << QByteArray("setread")
                                         << int(SimSettings::PIN) << QByteArray("1234");
    QTest::newRow("empty name= as a blank") << QByteArray("name=\r\n") << QByteArray("setread")
                                            << int(SimSettings::NAME) << QByteArray(" ");
    // The other empty items of a dump are sent as a blank; the URL at the end goes out with no
    // bytes at all, so the end marker follows the last separator directly.
    QTest::newRow("empty httpurl= truly empty as last item")
        << QByteArray("httpurl=\r\n") << QByteArray("setread") << int(SimSettings::HTTPURL)
        << QByteArray();
    // The first number is the input, counted from 1, and the second picks the level: 0 for the _H
    // text and 1 for the _L text, as the notification rows further down show too.
    QTest::newRow("desinpd=3:1 is INP3D low")
        << QByteArray("desinpd=3:1:Piec wylaczony\r\n") << QByteArray("setread")
        << int(SimSettings::INPD3DES_L) << QByteArray("Piec wylaczony");
    // "wrocilo" is no command and comes in the same write, so it joins the text. The setread
    // behind it is a command and ends the text; the last CR LF is not stored.
    QTest::newRow("desanalog= keeps the memo's line break")
        << QByteArray("desanalog=0:0:Zasilanie\r\nwrocilo\r\n") << QByteArray("setread")
        << int(SimSettings::VIN_UP) << QByteArray("Zasilanie\r\nwrocilo");
    // One digit per input, counted from 0. Inputs 0 and 1 start out on; switching 0 off and 3 on
    // leaves 1 and 3, hence "0101".
    QTest::newRow("monitoroff=0 and monitoron=3")
        << QByteArray("monitoroff=0\r\nmonitoron=3\r\n") << QByteArray("setread")
        << int(SimSettings::MONITOR_ONOFF) << QByteArray("0101");
    // This list counts from 0, unlike desinpd: index 1 is the input that the field names call
    // INPD2D, and 0 in the field means down.
    QTest::newRow("downinpd=0,1") << QByteArray("downinpd=0,1\r\n") << QByteArray("setread")
                                  << int(SimSettings::INPD2D_UPDOWN) << QByteArray("0");
    // The value is what follows the first "=", so the second one is stored as part of it.
    QTest::newRow("call=on=") << QByteArray("call=on=1,2\r\n") << QByteArray("setread")
                              << int(SimSettings::CALL_FUNCTION) << QByteArray("on=1,2");
    QTest::newRow("gprsapn=") << QByteArray("gprsapn=\"apn\",\"u\",\"p\"\r\n")
                              << QByteArray("setread") << int(SimSettings::GPRSAPN)
                              << QByteArray("\"apn\",\"u\",\"p\"");
    // The default is 1. Finding 0 shows that the first command took effect and that the refused
    // second one left it alone.
    QTest::newRow("httpver=2 refused")
        << QByteArray("httpver=0\r\nhttpver=2\r\n") << QByteArray("setread")
        << int(SimSettings::HTTPVER) << QByteArray("0");
    QTest::newRow("on=2 ticks OUT2") << QByteArray("on=2\r\n") << QByteArray("inpread")
                                     << SimController::ReadingItem::Out0 + 2 << QByteArray("1");
    // The output is switched on first because it is off by default; without that, an ignored "off"
    // would pass as well.
    QTest::newRow("off=2 after on=2") << QByteArray("on=2\r\noff=2\r\n") << QByteArray("inpread")
                                      << SimController::ReadingItem::Out0 + 2 << QByteArray("0");
    // The reading is requested in the same write, so the output has to be off as soon as the
    // command is handled.
    QTest::newRow("reboot= switches off now")
        << QByteArray("on=3\r\nreboot=1,3,t600\r\n") << QByteArray("inpread")
        << SimController::ReadingItem::Out0 + 3 << QByteArray("0");
    // Slots count from 1 and items from 0, so slot 3 is item 2.
    QTest::newRow("number=3:555 fills slot 3")
        << QByteArray("number=3:555\r\n") << QByteArray("numread=1") << 2 << QByteArray("555");
    QTest::newRow("number=1: empties slot 1")
        << QByteArray("number=1:\r\n") << QByteArray("numread=1") << 0 << QByteArray(" ");
}

void TestSimController::settingCommandsShowInLaterReplies()
{
    QFETCH(QByteArray, commands);
    QFETCH(QByteArray, request);
    QFETCH(int, item);
    QFETCH(QByteArray, expected);

    Rig rig(quietOptions(true));
    QVERIFY2(rig.ready(), qPrintable(rig.error));
    // One write for all: the commands are handled in order, so the frame that answers the request
    // already shows their effect.
    rig.tool->send(commands + request + "\r\n");
    // The frame's start marker follows from the request, and the end from the marker. Anything
    // other than the two named requests is taken as a number list.
    const char start = request == "setread" ? '*' : request == "inpread" ? '!' : '^';
    const QByteArray end = start == '*' ? "####\r\n" : start == '!' ? "@@@@\r\n" : "&&&&\r\n\r\n";
    QTRY_VERIFY(rig.tool->endsWith(end));
    const QList<QByteArray> items = framedItems(rig.tool->received(), start, end.size());
    // Checked first because at() must not be given an index past the end.
    QVERIFY(item < items.size());
    QCOMPARE(items.at(item), expected);
}

void TestSimController::quickCommandsAreAnswered_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("replyStart");

    // Just the start of each reply is given, since some go on with readings or a time. The last
    // two rows are no buttons: a line that is no command, and output 5, the first number past OUT0
    // to OUT4. The list is separate from quickCommands, so a new button has to be added to both.
    const char *const rows[][2] = {
        {"adcprint=1", "OK"},
        {"adcprint=2", "OK"},
        {"adcprint=3", "OK"},
        {"adcprint=0", "OK"},
        {"code?", "code=1234"},
        {"name?", "name=Quellnode"},
        {"uptime", "uptime=0d"},
        {"httpsend", "HTTP"},
        {"httpurl?", "httpurl=http://"},
        {"httpver?", "httpver=1"},
        {"httpautosend?", "httpautosend=0"},
        {"version", "Quellnode"},
        {"help", "Komendy:"},
        {"dthtread", "dthtread=231"},
        {"dthhread", "dthhread=456"},
        {"ptread?", "ptread="},
        {"dsread", "DS1="},
        {"gprsapn?", "gprsapn=\"internet\""},
        {"signal", "signal="},
        {"pin?", "pin=1111"},
        {"inp4con?", "inp4con=0"},
        {"inp4count?", "inp4count=0"},
        {"confirm?", "confirm=0"},
        {"acnumber?", "acnumber=2"},
        {"vinread", "vinread="},
        {"vinset?", "vinset="},
        {"vinhis?", "vinhis="},
        {"settingsseret", "Przywrocono"},
        {"restart", "Restart"},
        {"inp1aread", "inp1aread="},
        {"inp2aread", "inp2aread="},
        {"inp3aread", "inp3aread="},
        {"monitoron?", "monitoron=0,1"},
        {"upinpd?", "upinpd=0,1"},
        {"inpd", "INP1D=1 INP2D=0"},
        {"outs", "OUT0=0"},
        {"time?", "time=3"},
        {"unknown", "Nieznana komenda"},
        {"on=5", "Bledny parametr"},
    };
    for (const auto &row : rows)
        QTest::newRow(row[0]) << QByteArray(row[0]) << QByteArray(row[1]);
}

void TestSimController::quickCommandsAreAnswered()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, replyStart);

    Rig rig(quietOptions(true));
    QVERIFY2(rig.ready(), qPrintable(rig.error));
    rig.tool->send(command + "\r\n");
    // A reply of several lines may still be incomplete at its first line end; that is enough for a
    // check of its start.
    QTRY_VERIFY(rig.tool->endsWith("\r\n"));
    QVERIFY2(rig.tool->received().startsWith(replyStart), rig.tool->received().constData());
}

void TestSimController::newCodeIsAskedForAfterRestart()
{
    Rig rig(quietOptions(true));
    QVERIFY2(rig.ready(), qPrintable(rig.error));
    ToolSide &tool = *rig.tool;
    // Four lines in one write: the new code is stored, the restart locks the line, setread brings
    // the prompt, and the old default code 1234 is now refused.
    tool.send("code=98765\r\nrestart\r\nsetread\r\n1234\r\n");
    QTRY_VERIFY(tool.endsWith("Bledny kod\r\nPodaj kod autoryzacji:----"));
    // startUnlocked is set in the options, yet a restart locks the controller all the same.
    QVERIFY(!rig.sim.isUnlocked());
    QCOMPARE(rig.sim.code(), "9876"); // cut to the field's four bytes

    tool.send("9876\r\n");
    // The dashes in the expected text tie the login message to the prompt before it, with nothing
    // in between.
    QTRY_VERIFY(tool.endsWith("----Zalogowano\r\n"));
    QVERIFY(rig.sim.isUnlocked());
}

void TestSimController::adcprintPrintsPeriodically()
{
    SimOptions options = quietOptions(true);
    // Short enough for several prints to fit well within the time the QTRY_ macros wait.
    options.adcprintIntervalMs = 20;
    Rig rig(options);
    QVERIFY2(rig.ready(), qPrintable(rig.error));
    rig.tool->send("adcprint=1\r\n");
    // A single print could be a direct answer to the command; the second one shows that the timer
    // repeats.
    QTRY_VERIFY(rig.tool->received().count("VIN=") >= 2);
    QVERIFY(rig.tool->received().startsWith("OK\r\nVIN="));
    rig.tool->send("adcprint=0\r\n");
    // Asks the controller's own mode, since prints sent before the command was handled may still
    // arrive after it.
    QTRY_COMPARE(rig.sim.adcprintMode(), 0);
}

void TestSimController::valuesDrift()
{
    SimOptions options = quietOptions(true);
    // quietOptions() turned the drift off with 0; 10 ms brings a change soon.
    options.driftIntervalMs = 10;
    Rig rig(options);
    QVERIFY2(rig.ready(), qPrintable(rig.error));
    const QList<QByteArray> first = rig.sim.readingItems();
    // Items 0 to 19 are the values that may drift. They are compared as one list, so a change in
    // one of them is enough.
    QTRY_VERIFY(rig.sim.readingItems().mid(0, 20) != first.mid(0, 20));
    QCOMPARE(rig.sim.readingItems().mid(20), first.mid(20)); // inputs and outputs stay put
}

void TestSimController::faultModes_data()
{
    QTest::addColumn<SimOptions>("options");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("severalReads");

    // Never started: it serves as the source of the expected dump. It matches byte for byte
    // because it is built from the same quiet options as the rigs, without the fault.
    SimController reference(quietOptions(true));
    SimOptions options = quietOptions(true);
    options.crOnlyLineEnds = true;
    QTest::newRow("CR-only text lines") << options << QByteArray("dsread")
                                        << QByteArray("DS1=215\rDS2=198\rDS3=224\rDS4=187\r"
                                                      "DS5=brak\rDS6=brak\rDS7=brak\rDS8=brak\r")
                                        << false;
    // The option touches plain text lines only: the expected dump comes from a controller without
    // it and still ends in CR LF.
    QTest::newRow("CR-only keeps the dump's trailer")
        << options << QByteArray("setread") << reference.settingsDump() << false;

    // Starting again from quietOptions() keeps the fault of the rows above out of this one.
    options = quietOptions(true);
    options.trailingText = true;
    QTest::newRow("text right after the dump")
        << options << QByteArray("setread") << reference.settingsDump() + "OK\r\n"
        << false;

    options = quietOptions(true);
    // The dump cannot fit in one piece: 42 items need 41 separators, and with the start marker and
    // the 6 bytes at the end that is 48 bytes before any content.
    options.chunkMaxBytes = 40;
    options.chunkMaxDelayMs = 2;
    QTest::newRow("dump in small pieces")
        << options << QByteArray("setread") << reference.settingsDump() << true;
}

void TestSimController::faultModes()
{
    QFETCH(SimOptions, options);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, expected);
    QFETCH(bool, severalReads);

    Rig rig(options);
    QVERIFY2(rig.ready(), qPrintable(rig.error));
    rig.tool->send(request + "\r\n");
    QTRY_COMPARE(rig.tool->received(), expected);
    // Rows with false make no claim about the number of reads, since even a plain reply may be
    // picked up in several.
    if (severalReads)
        QVERIFY(rig.tool->reads() > 1);
}

void TestSimController::noiseLineComesBeforeTheReply()
{
    SimOptions options = quietOptions(true);
    options.noiseLines = true;
    Rig rig(options);
    QVERIFY2(rig.ready(), qPrintable(rig.error));
    rig.tool->send("numread=1\r\n");
    // The noise text is not known here, so the test takes the expected list from the controller
    // and treats whatever comes before it as noise.
    const QByteArray list = rig.sim.numberList();
    QTRY_VERIFY(rig.tool->endsWith(list));
    const QByteArray noise = rig.tool->received().chopped(list.size());
    QVERIFY(!noise.isEmpty());
    QVERIFY(noise.endsWith("\r\n"));
    // The first CR LF has to be the final one: for "abc" with CR LF the size is 5 and the index 3.
    QVERIFY(noise.indexOf("\r\n") == noise.size() - 2); // one line
}

void TestSimController::lineDropsAfterCommands()
{
    SimOptions options = quietOptions(true);
    options.dropAfterCommands = 2;
    Rig rig(options);
    QVERIFY2(rig.ready(), qPrintable(rig.error));
    QSignalSpy dropped(&rig.sim, &SimController::lineDropped);
    // Three commands for a limit of two, in one write: the third has already been sent when the
    // line drops, and must get no answer.
    rig.tool->send("name?\r\nouts\r\npin?\r\n");
    QTRY_COMPARE(dropped.size(), 1);
    QVERIFY(!rig.sim.line().isOpen());
    QTRY_VERIFY(rig.tool->hungUp());
    // Both replies arrive in full before the hang-up, and nothing of the answer to "pin?" does.
    QCOMPARE(rig.tool->received(), "name=Quellnode\r\nOUT0=0 OUT1=0 OUT2=0 OUT3=0 OUT4=0\r\n");
    // The command behind the drop is not counted either.
    QCOMPARE(rig.sim.commandCount(), 2);

    // A new start is a new line, locked again.
    QVERIFY(rig.sim.start());
    // The rig's ToolSide still holds the device of the dropped line, so the new line is checked
    // from the controller's side alone.
    QVERIFY(rig.sim.line().isOpen());
}

void TestSimController::notificationTextEndsWithItsCommand_data()
{
    // One row gives the writes, the field that should hold the text, the text as stored, and the
    // exact answers. A command with its memo gets one "OK", however many lines it has.
    QTest::addColumn<QByteArrayList>("writes");
    QTest::addColumn<SimSettings::Field>("field");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("replies");

    const QByteArray typo = "typo\r\n";
    const QByteArray ok = "OK\r\n";
    // The typo comes in a write of its own. If the text were still open it would be added to it;
    // instead it gets the unknown-command answer.
    QTest::newRow("one-line memo, then a typo")
        << QByteArrayList{"desinpd=1:0:first\r\n", typo} << SimSettings::INPD1DES_H
        << QByteArray("first") << ok + unknownCommand;
    QTest::newRow("two-line memo, then a typo")
        << QByteArrayList{"desinpd=1:0:first\r\nsecond\r\n", typo} << SimSettings::INPD1DES_H
        << QByteArray("first\r\nsecond") << ok + unknownCommand;
    QTest::newRow("three-line analog memo, then a typo")
        << QByteArrayList{"desanalog=0:1:Zanik\r\nzasilania\r\nhala 2\r\n", typo}
        << SimSettings::VIN_DOWN << QByteArray("Zanik\r\nzasilania\r\nhala 2")
        << ok + unknownCommand;
    // An empty line in its own write is not stored and not answered. "second" shows that the text
    // is closed, as it is refused like any unknown line.
    QTest::newRow("the empty line of a cancelled login ends the text unanswered")
        << QByteArrayList{"desinpd=4:1:first\r\n", "\r\n", "second\r\n"} << SimSettings::INPD4DES_L
        << QByteArray("first") << ok + unknownCommand;
    // Inside the memo's own write an empty line is part of the text, unlike in the row above.
    QTest::newRow("memo with an empty line inside")
        << QByteArrayList{"desanalog=0:0:a\r\n\r\nb\r\n", typo} << SimSettings::VIN_UP
        << QByteArray("a\r\n\r\nb") << ok + unknownCommand;
    // The first CR LF joins "a" to an empty last line, and the second ends that line, so one of
    // the two is stored.
    QTest::newRow("memo ending in an empty line")
        << QByteArrayList{"desanalog=0:1:a\r\n\r\n", typo} << SimSettings::VIN_DOWN
        << QByteArray("a\r\n") << ok + unknownCommand;
    // The text ends at the first known command even within one write. "c" then no longer belongs
    // to it and is refused.
    QTest::newRow("a command written with the memo ends it")
        << QByteArrayList{"desinpd=2:0:a\r\nb\r\nouts\r\nc\r\n"} << SimSettings::INPD2DES_H
        << QByteArray("a\r\nb") << ok + "OUT0=0 OUT1=0 OUT2=0 OUT3=0 OUT4=0\r\n" + unknownCommand;
    // The first read stops before any line end, so the command is not complete yet and the memo
    // goes on through the second read.
    QTest::newRow("command cut inside a line by the reads")
        << QByteArrayList{"desinpd=2:1:Piec wyl", "aczony\r\ndrugi\r\n", typo}
        << SimSettings::INPD2DES_L << QByteArray("Piec wylaczony\r\ndrugi") << ok + unknownCommand;
    // The CR ends the line and the read, but the LF that opens the next read shows that the same
    // write is still coming in, so "b" joins the text.
    QTest::newRow("memo's CR LF cut by the reads")
        << QByteArrayList{"desinpd=3:0:a\r", "\nb\r\n", typo} << SimSettings::INPD3DES_H
        << QByteArray("a\r\nb") << ok + unknownCommand;
}

// The tool writes a notification text's memo lines inside its one command line; the text ends
// with that write, and whatever the tool sends later is a line of its own.
void TestSimController::notificationTextEndsWithItsCommand()
{
    QFETCH(QByteArrayList, writes);
    QFETCH(SimSettings::Field, field);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, replies);

    Rig rig(quietOptions(true));
    QVERIFY2(rig.ready(), qPrintable(rig.error));
    QSignalSpy reads(&rig.sim.line(), &PseudoTerminal::received);
    // The end of a text depends on where one read stops and the next begins. A typo that arrived
    // together with the memo would rightly be taken into it, so each write has to be read before
    // the next is sent.
    for (const QByteArray &write : writes) {
        const qsizetype before = reads.size();
        rig.tool->send(write);
        // Each write is its own read on the controller's side.
        QTRY_COMPARE(reads.size(), before + 1);
    }
    // The sentinel's answer comes last: nothing else was sent before it.
    rig.tool->send("name?\r\n");
    QTRY_VERIFY(rig.tool->endsWith("name=Quellnode\r\n"));
    // The whole output is compared, so an answer too many, such as one for the empty line, fails
    // as clearly as a missing one.
    QCOMPARE(rig.tool->received(), replies + "name=Quellnode\r\n");
    QCOMPARE(rig.sim.setting(field), stored);
}

void TestSimController::commandTableKnows_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("known");

    // Uses the same list as the size check above, so each button's command has to be in the
    // controller's table.
    for (const char *command : quickCommands)
        QTest::newRow(command) << QByteArray(command) << true;

    QTest::newRow("command with its argument") << QByteArray("desinpd=2:1:abc") << true;
    // Known is about the command, not its argument: output 9 does not exist, so the answer is a
    // refused parameter, not an unknown command.
    QTest::newRow("known command, argument refused") << QByteArray("on=9") << true;
    // Where a quick-command button's caption is not its command, the caption is unknown.
    QTest::newRow("caption acdprint=0") << QByteArray("acdprint=0") << false;
    QTest::newRow("caption httpurl") << QByteArray("httpurl") << false;
    QTest::newRow("caption httpver") << QByteArray("httpver") << false;
    QTest::newRow("caption httpautosend") << QByteArray("httpautosend") << false;
    QTest::newRow("caption ptread") << QByteArray("ptread") << false;
    QTest::newRow("caption signal?") << QByteArray("signal?") << false;
    QTest::newRow("caption settingsreset") << QByteArray("settingsreset") << false;
    // A command that takes an argument is recognised with its "=" and not by the bare word.
    QTest::newRow("prefix without its =") << QByteArray("adcprint") << false;
    // Lines are matched as they stand: blanks are not trimmed and case matters.
    QTest::newRow("trailing blank") << QByteArray("outs ") << false;
    QTest::newRow("upper case") << QByteArray("OUTS") << false;
}

// knows() answers from the table the controller answers from: a line it does not know gets
// the unknown-command answer, and every line it knows gets something else.
void TestSimController::commandTableKnows()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, known);

    QCOMPARE(SimController::knows(line), known);

    Rig rig(quietOptions(true));
    QVERIFY2(rig.ready(), qPrintable(rig.error));
    rig.tool->send(line + "\r\n");
    QTRY_VERIFY(rig.tool->endsWith("\r\n"));
    // Works in both directions: an unknown line must give exactly this text, and a known one must
    // give something else.
    QCOMPARE(rig.tool->received() == unknownCommand, !known);
}

void TestSimController::commandLineAccepted_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");

    // Starts from the defaults and changes what the row's arguments should change. Since all
    // described fields are compared, the row also shows that the other options were left alone.
    const auto expect = [](auto change) {
        SimCommandLine commandLine;
        change(commandLine);
        return describe(commandLine);
    };
    QTest::newRow("no arguments: the defaults") << QStringList() << expect([](SimCommandLine &) {});
    // 4294967295 is 2^32 - 1, the last value accepted; one more is refused in the rows further
    // down.
    QTest::newRow("largest 32-bit seed")
        << QStringList{"--seed", "4294967295"}
        << expect([](SimCommandLine &c) { c.options.seed = 4294967295u; });
    QTest::newRow("seed 1") << QStringList{"--seed=1"}
                            << expect([](SimCommandLine &c) { c.options.seed = 1; });
    QTest::newRow("short options")
        << QStringList{"-c", "9876", "-l", "/tmp/q", "-q"} << expect([](SimCommandLine &c) {
               c.options.code = "9876";
               c.linkPath = "/tmp/q";
               c.quiet = true;
           });
    // The link is given first and still ends up empty, so an explicit path does not override
    // --no-link.
    QTest::newRow("no link wins over a link")
        << QStringList{"--link", "/tmp/q", "--no-link"}
        << expect([](SimCommandLine &c) { c.linkPath.clear(); });
    QTest::newRow("every fault")
        << QStringList{"--chunks", "40",        "--chunk-delay",   "5",
                       "--noise",  "--cr-only", "--trailing-text", "--drop-after",
                       "3"}
        << expect([](SimCommandLine &c) {
               c.options.chunkMaxBytes = 40;
               c.options.chunkMaxDelayMs = 5;
               c.options.noiseLines = true;
               c.options.crOnlyLineEnds = true;
               c.options.trailingText = true;
               c.options.dropAfterCommands = 3;
           });
    // Zero is a valid number for these options, while negative ones are refused.
    QTest::newRow("timing and login")
        << QStringList{"--unlocked", "--reply-gap", "0", "--drift", "0", "--reconnect", "0"}
        << expect([](SimCommandLine &c) {
               c.options.startUnlocked = true;
               c.options.replyGapMs = 0;
               c.options.driftIntervalMs = 0;
               c.reconnectMs = 0;
           });
    QTest::newRow("log file") << QStringList{"--log", "/tmp/q.log"}
                              << expect([](SimCommandLine &c) { c.logPath = "/tmp/q.log"; });
}

void TestSimController::commandLineAccepted()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);

    const SimCommandLine commandLine = SimCommandLine::parse(arguments);
    // Compared before the outcome, so that a wrongly refused command line fails with the parser's
    // own words.
    QCOMPARE(commandLine.message, QString());
    QCOMPARE(commandLine.outcome, SimCommandLine::Outcome::Run);
    QCOMPARE(describe(commandLine), expected);
}

void TestSimController::commandLineRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("message");

    const QString seedRange = "--seed needs a number from 0 to 4294967295";
    QTest::newRow("seed beyond 32 bits")
        << QStringList{"--seed", "4294967296"} << QStringList{seedRange};
    QTest::newRow("negative seed") << QStringList{"--seed", "-1"} << QStringList{seedRange};
    // The whole argument has to be a number: "7x" is refused, not read as 7.
    QTest::newRow("seed not a number") << QStringList{"--seed", "7x"} << QStringList{seedRange};
    QTest::newRow("extra argument")
        << QStringList{"/dev/pts/3"}
        << QStringList{"unexpected argument \"/dev/pts/3\": only options are taken (see --help)"};
    // --unlocked takes no value, so "1234" is an extra argument and not its code.
    QTest::newRow("extra arguments after options, one line each")
        << QStringList{"--unlocked", "1234", "now"}
        << QStringList{"unexpected argument \"1234\": only options are taken (see --help)",
                       "unexpected argument \"now\": only options are taken (see --help)"};
    QTest::newRow("negative reply gap") << QStringList{"--reply-gap", "-5"}
                                        << QStringList{"--reply-gap needs a number of 0 or more"};
    // Checking goes on after the first bad number, and the messages come in the order expected
    // here.
    QTest::newRow("every bad number told")
        << QStringList{"--drift", "x", "--drop-after", "-1"}
        << QStringList{"--drift needs a number of 0 or more",
                       "--drop-after needs a number of 0 or more"};
    QTest::newRow("empty code") << QStringList{"--code", ""}
                                << QStringList{"the code must not be empty"};
    QTest::newRow("empty log name")
        << QStringList{"--log", ""} << QStringList{"--log needs a file name"};
    // This text and the next are the wording of Qt's QCommandLineParser, so a change there would
    // show in these two rows.
    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << QStringList{"Unknown option 'bogus'."};
    QTest::newRow("option without its value")
        << QStringList{"--seed"} << QStringList{"Missing value after '--seed'."};
}

void TestSimController::commandLineRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, message);

    const SimCommandLine commandLine = SimCommandLine::parse(arguments);
    QCOMPARE(commandLine.outcome, SimCommandLine::Outcome::Refuse);
    // One entry per message line. Comparing the split list fixes their number and order, and a
    // line break at the end would show as an extra empty entry.
    QCOMPARE(commandLine.message.split(QLatin1Char('\n')), message);
}

void TestSimController::commandLineAsksForHelp()
{
    // Help wins over running even when another valid option is given.
    const SimCommandLine commandLine = SimCommandLine::parse({"--unlocked", "--help"});
    QCOMPARE(commandLine.outcome, SimCommandLine::Outcome::ShowHelp);
    // One option's line stands for the help text, so the rest of the wording can change without
    // touching the test.
    QVERIFY2(commandLine.message.contains("--seed <n>"), qPrintable(commandLine.message));
}

// Sets up a QCoreApplication, which the notifiers and timers need for their event loop, without
// asking for a display.
QTEST_GUILESS_MAIN(TestSimController)
#include "tst_simcontroller.moc"
