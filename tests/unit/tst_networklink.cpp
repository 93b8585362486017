// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fakegateway.h"
#include "floodgenerator.h"
#include "link/networkport.h"
#include "link/seriallink.h"
#include "pseudoterminal.h"
#include "replies/replyscanner.h"
#include "ser2netgateway.h"

#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

// The link to a line behind the real ser2net: one raw TCP connection and one RFC 2217
// connection, each in front of a pseudo-terminal the test plays the controller on.
class TestNetworkLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void bytesBothWays_data();
    void bytesBothWays();
    void gatewayDiesOnce_data();
    void gatewayDiesOnce();
    void openFailureSaysWhy_data();
    void openFailureSaysWhy();
    void silentServerTimesOut();
    void repliesReadTogetherArriveApart();
    void floodOfEveryByteValueBothWays_data();
    void floodOfEveryByteValueBothWays();
    void busyReaderHoldsTheServerBack();
    void telnetServerOfItsOwnMind_data();
    void telnetServerOfItsOwnMind();

private:
    QString nameOf(const QString &kind) const
    {
        return kind == QLatin1String("raw") ? m_gateway->rawName() : m_gateway->rfc2217Name();
    }
    PseudoTerminal &lineOf(const QString &kind)
    {
        return kind == QLatin1String("raw") ? *m_raw : *m_rfc2217;
    }

    std::unique_ptr<PseudoTerminal> m_raw;
    std::unique_ptr<PseudoTerminal> m_rfc2217;
    std::unique_ptr<Ser2NetGateway> m_gateway;
};

void TestNetworkLink::init()
{
    m_raw = std::make_unique<PseudoTerminal>();
    m_rfc2217 = std::make_unique<PseudoTerminal>();
    QString error;
    QVERIFY2(m_raw->open(&error), qPrintable(error));
    QVERIFY2(m_rfc2217->open(&error), qPrintable(error));
    m_gateway = std::make_unique<Ser2NetGateway>();
    QVERIFY2(m_gateway->start(m_raw->slavePath(), m_rfc2217->slavePath(), &error),
             qPrintable(error));
}

void TestNetworkLink::cleanup()
{
    m_gateway.reset();
    m_raw.reset();
    m_rfc2217.reset();
}

void TestNetworkLink::bytesBothWays_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("raw tcp") << "raw";
    // Telnet doubles 0xFF on the wire: both ends must undo it.
    QTest::newRow("rfc2217, 0xFF escaped") << "rfc2217";
}

void TestNetworkLink::bytesBothWays()
{
    QFETCH(QString, kind);
    PseudoTerminal &line = lineOf(kind);
    QByteArray atController;
    connect(&line, &PseudoTerminal::received, this,
            [&](const QByteArray &data) { atController += data; });
    SerialLink link;
    QByteArray atTool;
    connect(&link, &SerialLink::received, this, [&](const QByteArray &chunk) { atTool += chunk; });
    QVERIFY2(link.open(nameOf(kind)), qPrintable(link.openErrorMessage()));
    QCOMPARE(link.devicePath(), nameOf(kind));

    const QByteArray command("setread\r\n\xff\xff"
                             "a\xff\r\n",
                             15);
    QVERIFY(link.send(command));
    QTRY_COMPARE(atController, command);

    QByteArray reply;
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 256; ++b)
            reply.append(char(b));
    reply.append(QByteArray(300, '\xff'));
    QVERIFY(line.write(reply));
    QTRY_COMPARE(atTool, reply);
    link.close();
    QVERIFY(!link.isOpen());
}

void TestNetworkLink::gatewayDiesOnce_data()
{
    bytesBothWays_data();
}

void TestNetworkLink::gatewayDiesOnce()
{
    QFETCH(QString, kind);
    SerialLink link;
    QByteArray atTool;
    connect(&link, &SerialLink::received, this, [&](const QByteArray &chunk) { atTool += chunk; });
    QSignalSpy lost(&link, &SerialLink::deviceLost);
    QVERIFY2(link.open(nameOf(kind)), qPrintable(link.openErrorMessage()));
    // ser2net opens the line when a client connects, and drops what came before: the tool
    // speaks first, as it does with the controller.
    QByteArray atController;
    connect(&lineOf(kind), &PseudoTerminal::received, this,
            [&](const QByteArray &data) { atController += data; });
    QVERIFY(link.send("\r\n"));
    QTRY_COMPARE(atController, QByteArray("\r\n"));
    QVERIFY(lineOf(kind).write("Quellnode ready\r\n"));
    QTRY_COMPARE(atTool, QByteArray("Quellnode ready\r\n"));

    m_gateway->kill();
    QTRY_COMPARE(lost.count(), 1);
    QVERIFY(!link.isOpen());
    QVERIFY(!link.send("setread\r\n"));
    // Once: nothing more comes while the events settle.
    QVERIFY(!lost.wait(300));
    QCOMPARE(lost.count(), 1);
}

void TestNetworkLink::openFailureSaysWhy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("why");

    const quint16 closed = Ser2NetGateway::closedPort();
    QTest::newRow("wrong port, raw") << QStringLiteral("tcp://127.0.0.1:%1").arg(closed)
                                     << "czy ser2net działa? czy port jest właściwy?";
    QTest::newRow("wrong port, rfc2217") << QStringLiteral("rfc2217://127.0.0.1:%1").arg(closed)
                                         << "czy ser2net działa? czy port jest właściwy?";
    QTest::newRow("host that does not resolve")
        << "rfc2217://quellnode-no-such-gateway.invalid:4001"
        << "Nie znaleziono komputera quellnode-no-such-gateway.invalid";
    QTest::newRow("address without a port") << "tcp://127.0.0.1"
                                            << "nie jest poprawnym adresem portu w sieci";
}

void TestNetworkLink::openFailureSaysWhy()
{
    QFETCH(QString, name);
    QFETCH(QString, why);
    SerialLink link;
    QVERIFY(!link.open(name));
    QVERIFY(!link.isOpen());
    QCOMPARE(link.errorString(), "Could not open device " + name);
    const QString message = link.openErrorMessage();
    QVERIFY2(message.startsWith("Could not open device " + name + '\n'), qPrintable(message));
    QVERIFY2(message.contains(why), qPrintable(message));
}

void TestNetworkLink::silentServerTimesOut()
{
    // A server that takes the connection (the kernel's backlog does) and never answers the
    // serial settings.
    quint16 port = 0;
    const int fd = Ser2NetGateway::listenOnLoopback(4, &port);
    QVERIFY(fd >= 0);
    const QString name = QStringLiteral("rfc2217://127.0.0.1:%1").arg(port);

    SerialLink link;
    link.setNetworkTimeout(800);
    // The caller's event loop runs meanwhile: a timer of the program still fires.
    bool ticked = false;
    QTimer::singleShot(100, this, [&] { ticked = true; });
    QVERIFY(!link.open(name));
    ::close(fd);
    QVERIFY(ticked);
    const QString message = link.openErrorMessage();
    QVERIFY2(message.contains("Brak odpowiedzi od 127.0.0.1"), qPrintable(message));
}

// Two replies the gateway delivers in one read (a settings dump and the reading right behind
// it) come as two chunks, each ending with its reply, so that the scanner sees both.
void TestNetworkLink::repliesReadTogetherArriveApart()
{
    SerialLink link;
    QByteArrayList chunks;
    connect(&link, &SerialLink::received, this, [&](const QByteArray &c) { chunks.append(c); });
    QVERIFY2(link.open(nameOf("raw")), qPrintable(link.openErrorMessage()));
    // The gateway has the line once the request has reached the controller.
    QByteArray atController;
    connect(&lineOf("raw"), &PseudoTerminal::received, this,
            [&](const QByteArray &data) { atController += data; });
    QVERIFY(link.send("setread\r\ninpread\r\n"));
    QTRY_COMPARE(atController, QByteArray("setread\r\ninpread\r\n"));
    const QByteArray dump = "*Quellnode\x1e"
                            "1234####\r\n";
    const QByteArray reading = "!1\x1e"
                               "2\x1e"
                               "3@@@@\r\n";
    QVERIFY(lineOf("raw").write(dump + reading + "OK"));
    QTRY_COMPARE(chunks.join(), dump + reading + "OK");
    for (const QByteArray &chunk : std::as_const(chunks)) {
        // A piece holds at most one reply end, and only as its own end.
        QCOMPARE(ReplyScanner::replyEnds(chunk), QList<qsizetype>());
    }
    QVERIFY(std::any_of(chunks.cbegin(), chunks.cend(),
                        [](const QByteArray &c) { return c.endsWith("####\r\n"); }));
    QVERIFY(std::any_of(chunks.cbegin(), chunks.cend(),
                        [](const QByteArray &c) { return c.endsWith("@@@@\r\n"); }));
}

namespace {

// Blocks of FloodGenerator::allBytesBlock until at least `size` bytes, cut to size.
QByteArray everyByteValue(qint64 size)
{
    QByteArray bytes;
    bytes.reserve(size + 600);
    for (qint64 n = 0; bytes.size() < size; ++n)
        bytes += FloodGenerator::allBytesBlock(n);
    bytes.truncate(size);
    return bytes;
}

} // namespace

void TestNetworkLink::floodOfEveryByteValueBothWays_data()
{
    bytesBothWays_data();
}

// 10 MB of every byte value, runs of 0xFF included, each way at once: what arrives is what
// was sent, byte for byte.
void TestNetworkLink::floodOfEveryByteValueBothWays()
{
    QFETCH(QString, kind);
    constexpr qint64 size = 10 * 1024 * 1024;
    const QByteArray flood = everyByteValue(size);
    PseudoTerminal &line = lineOf(kind);
    QByteArray atController;
    atController.reserve(size);
    connect(&line, &PseudoTerminal::received, this,
            [&](const QByteArray &data) { atController += data; });
    SerialLink link;
    QByteArray atTool;
    atTool.reserve(size);
    connect(&link, &SerialLink::received, this, [&](const QByteArray &chunk) { atTool += chunk; });
    QVERIFY2(link.open(nameOf(kind)), qPrintable(link.openErrorMessage()));
    // The gateway has the line once the first bytes have reached it.
    QVERIFY(link.send("\r\n"));
    QTRY_COMPARE(atController, QByteArray("\r\n"));
    atController.clear();

    for (qint64 at = 0; at < size; at += 64 * 1024)
        QVERIFY(link.send(flood.mid(at, 64 * 1024)));
    QVERIFY(line.write(flood));
    QTRY_COMPARE_WITH_TIMEOUT(atTool.size(), size, 120000);
    QTRY_COMPARE_WITH_TIMEOUT(atController.size(), size, 120000);
    QVERIFY(atTool == flood);
    QVERIFY(atController == flood);
}

// Nobody reads the port for a while (the window busy): what waits in it stays bounded, the
// rest stays with the server, and nothing is lost once reading goes on.
void TestNetworkLink::busyReaderHoldsTheServerBack()
{
    constexpr qint64 size = 10 * 1024 * 1024;
    const QByteArray flood = everyByteValue(size);
    NetworkPort port;
    QVERIFY(port.open(*NetworkAddress::parse(m_gateway->rfc2217Name()), 5000));
    PseudoTerminal &line = lineOf("rfc2217");
    bool lineOpen = false;
    connect(&line, &PseudoTerminal::received, this, [&] { lineOpen = true; });
    QVERIFY(port.write("\r\n") == 2);
    QTRY_VERIFY(lineOpen);

    QVERIFY(line.write(flood));
    QTRY_VERIFY(port.bytesAvailable() >= NetworkPort::kReadAhead);
    // Reading the socket stops: no more bytes come while the port is not read.
    QSignalSpy arriving(&port, &QIODevice::readyRead);
    while (arriving.wait(500))
        arriving.clear();
    QVERIFY2(port.bytesAvailable() < NetworkPort::kReadAhead + 256 * 1024,
             qPrintable(QString::number(port.bytesAvailable())));
    QVERIFY(line.pendingBytes() > 0);

    QByteArray read;
    read.reserve(size);
    connect(&port, &QIODevice::readyRead, this, [&] { read += port.readAll(); });
    read += port.readAll();
    QTRY_COMPARE_WITH_TIMEOUT(read.size(), size, 60000);
    QVERIFY(read == flood);
}

namespace {

using namespace Telnet;

// A Telnet server of the test's own making, for what ser2net never does: it offers options
// the tool has no use for, and it answers the COM port settings as told (or refuses COM port
// control altogether). Records every negotiation it receives, as "IAC DONT 160" etc.
class FakeTelnetServer : public QObject
{
public:
    enum class Answer
    {
        Agree,
        OtherSpeed,
        NoComPort,
        // Only after the client's telnet layer gave up waiting for an answer to COM port
        // control: agrees to it, agrees and sets another speed, says nothing, hangs up.
        LateComPort,
        LateComPortOtherSpeed,
        NeverAnswersComPort,
        HangsUpLate
    };

    explicit FakeTelnetServer(Answer answer) : m_answer(answer)
    {
        m_gateway.connected = [this](int client) {
            QByteArray offer;
            // Terminal type, window size, and an option nobody knows.
            offer += bytes({IAC, DO, char(24)});
            offer += bytes({IAC, DO, char(31)});
            offer += bytes({IAC, WILL, char(160)});
            switch (m_answer) {
            case Answer::Agree:
            case Answer::OtherSpeed:
            case Answer::NoComPort:
                offer += bytes({IAC, m_answer == Answer::NoComPort ? DONT : DO, COM_PORT});
                break;
            case Answer::LateComPort:
            case Answer::LateComPortOtherSpeed:
            case Answer::HangsUpLate:
                // gensio's telnet layer waits 4 s for the answer, then opens without it.
                QTimer::singleShot(4200, this, [this, client] {
                    if (m_answer == Answer::HangsUpLate)
                        m_gateway.hangUp(client);
                    else
                        m_gateway.send(client, bytes({IAC, DO, COM_PORT}));
                });
                break;
            case Answer::NeverAnswersComPort:
                break;
            }
            m_gateway.send(client, offer);
        };
        m_gateway.received = [this](int client, const QByteArray &bytes) { take(client, bytes); };
    }
    QString name() const { return m_gateway.rfc2217Name(); }
    quint16 port() const { return m_gateway.port(); }
    const QStringList &heard() const { return m_heard; }

private:
    void take(int client, const QByteArray &more)
    {
        m_in += more;
        for (;;) {
            const qsizetype at = m_in.indexOf(IAC);
            if (at < 0 || at + 2 >= m_in.size())
                return;
            const char verb = m_in.at(at + 1);
            if (verb != SB) {
                static const QHash<char, QString> verbs{
                    {WILL, "WILL"}, {WONT, "WONT"}, {DO, "DO"}, {DONT, "DONT"}};
                m_heard << QStringLiteral("IAC %1 %2")
                               .arg(verbs.value(verb, QString::number(uchar(verb))))
                               .arg(uchar(m_in.at(at + 2)));
                m_in.remove(0, at + 3);
                continue;
            }
            const qsizetype end = m_in.indexOf(bytes({IAC, SE}), at);
            if (end < 0)
                return;
            QByteArray option = m_in.mid(at + 2, end - at - 2);
            m_in.remove(0, end + 2);
            if (option.size() < 2 || option.at(0) != COM_PORT)
                continue;
            m_heard << QStringLiteral("COM-PORT %1").arg(uchar(option.at(1)));
            option[1] = char(option.at(1) + 100);
            const bool otherSpeed =
                m_answer == Answer::OtherSpeed || m_answer == Answer::LateComPortOtherSpeed;
            if (otherSpeed && option.at(1) == char(101) && option.size() == 6)
                option.replace(2, 4, QByteArray("\x00\x00\x25\x80", 4)); // 9600
            m_gateway.send(client, subnegotiation(option));
        }
    }

    FakeGateway m_gateway;
    Answer m_answer;
    QByteArray m_in;
    QStringList m_heard;
};

} // namespace

void TestNetworkLink::telnetServerOfItsOwnMind_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("why"); // empty: the port opens
    // The open's time-out (0: the link's own). A refusal the server states is told at once,
    // well within a time-out shorter than the wait for an agreement that comes late.
    QTest::addColumn<int>("timeoutMs");
    const QString otherSpeed =
        QStringLiteral("nie przyjął ustawień portu szeregowego (115200 bodów, 8 bitów "
                       "danych, bez parzystości, 1 bit stopu, bez kontroli przepływu): "
                       "prędkość: 9600 zamiast 115200");
    const QString noComPort =
        QStringLiteral("nie przyjął ustawień portu szeregowego (115200 bodów, 8 bitów "
                       "danych, bez parzystości, 1 bit stopu, bez kontroli przepływu): "
                       "serwer nie obsługuje ustawiania portu (RFC 2217). Sprawdź");
    QTest::newRow("offers options the tool does not need")
        << int(FakeTelnetServer::Answer::Agree) << QString() << 0;
    QTest::newRow("agrees to COM port control late")
        << int(FakeTelnetServer::Answer::LateComPort) << QString() << 0;
    QTest::newRow("sets another speed")
        << int(FakeTelnetServer::Answer::OtherSpeed) << otherSpeed << 0;
    QTest::newRow("agrees late and sets another speed")
        << int(FakeTelnetServer::Answer::LateComPortOtherSpeed) << otherSpeed << 0;
    QTest::newRow("refuses COM port control")
        << int(FakeTelnetServer::Answer::NoComPort) << noComPort << 900;
    // Not a time-out: the server talked, and never took up COM port control.
    QTest::newRow("never answers about COM port control")
        << int(FakeTelnetServer::Answer::NeverAnswersComPort) << noComPort << 0;
    QTest::newRow("hangs up instead of answering")
        << int(FakeTelnetServer::Answer::HangsUpLate)
        << QStringLiteral("Nie połączono z 127.0.0.1, port %1: serwer zamknął połączenie.") << 0;
}

// Options the tool has no use for are refused politely (DONT to the server's WILL, WONT to its
// DO); a server that does not take the serial settings fails the open with a message that
// says so.
void TestNetworkLink::telnetServerOfItsOwnMind()
{
    QFETCH(int, answer);
    QFETCH(QString, why);
    QFETCH(int, timeoutMs);
    FakeTelnetServer server{FakeTelnetServer::Answer(answer)};
    why.replace(QLatin1String("%1"), QString::number(server.port()));
    SerialLink link;
    if (timeoutMs > 0)
        link.setNetworkTimeout(timeoutMs);
    const bool opened = link.open(server.name());
    QVERIFY(QTest::qWaitFor([&] { return server.heard().contains("IAC DONT 160"); }));
    QVERIFY2(server.heard().contains("IAC WONT 24"), qPrintable(server.heard().join(", ")));
    QVERIFY2(server.heard().contains("IAC WONT 31"), qPrintable(server.heard().join(", ")));
    if (why.isEmpty()) {
        QVERIFY2(opened, qPrintable(link.openErrorMessage()));
        for (int setting = 1; setting <= 5; ++setting)
            QVERIFY2(server.heard().contains(QStringLiteral("COM-PORT %1").arg(setting)),
                     qPrintable(server.heard().join(", ")));
        return;
    }
    QVERIFY(!opened);
    const QString message = link.openErrorMessage();
    QVERIFY2(message.startsWith("Could not open device " + server.name() + '\n'),
             qPrintable(message));
    QVERIFY2(message.contains(why), qPrintable(message));
}

QTEST_GUILESS_MAIN(TestNetworkLink)
#include "tst_networklink.moc"
