// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fakegateway.h"
#include "link/seriallink.h"
#include "pseudoterminal.h"
#include "ser2netgateway.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <unistd.h>

namespace {

// A port of 127.0.0.1 that takes connections (the kernel's backlog does) and never says a
// word: an open over RFC 2217 waits there for the answers to the settings.
class SilentListener
{
public:
    SilentListener() { m_fd = Ser2NetGateway::listenOnLoopback(4, &m_port); }
    ~SilentListener() { ::close(m_fd); }
    QString rfc2217Name() const { return QStringLiteral("rfc2217://127.0.0.1:%1").arg(m_port); }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

using namespace Telnet;

// An RFC 2217 server of the test's own making that agrees to every serial setting (as ser2net
// does) and then sends what it is told, piece by piece with a pause between pieces: Telnet as
// a broken or hostile gateway writes it. Closes the connection after the last piece when told.
class HostileTelnetServer : public QObject
{
public:
    // closeAfterSettings below 5: the connection is closed once so many settings are agreed.
    HostileTelnetServer(QByteArrayList pieces, bool closeAfter, int closeAfterSettings = 5)
        : m_pieces(std::move(pieces)), m_closeAfter(closeAfter),
          m_closeAfterSettings(closeAfterSettings)
    {
        m_gateway.connected = [this](int client) {
            m_client = client;
            m_gateway.send(client, bytes({IAC, DO, COM_PORT}));
            if (m_closeAfterSettings == 0)
                hangUp();
        };
        m_gateway.received = [this](int, const QByteArray &bytes) { take(bytes); };
    }
    QString name() const { return m_gateway.rfc2217Name(); }

private:
    void take(const QByteArray &more)
    {
        m_in += more;
        for (;;) {
            const qsizetype at = m_in.indexOf(IAC);
            if (at < 0) {
                m_in.clear();
                return;
            }
            m_in.remove(0, at);
            if (m_in.size() < 3)
                return;
            if (m_in.at(1) == IAC) {
                m_in.remove(0, 2);
                continue;
            }
            if (m_in.at(1) != SB) {
                m_in.remove(0, 3);
                continue;
            }
            const qsizetype end = m_in.indexOf(bytes({IAC, SE}));
            if (end < 0)
                return;
            QByteArray option = m_in.mid(2, end - 2);
            m_in.remove(0, end + 2);
            if (option.size() < 2 || option.at(0) != COM_PORT)
                continue;
            const bool setting = option.at(1) >= 1 && option.at(1) <= 5;
            option[1] = char(option.at(1) + 100);
            m_gateway.send(m_client, subnegotiation(option));
            if (setting && ++m_agreed == m_closeAfterSettings && m_agreed < 5)
                return hangUp();
            if (setting && m_agreed == 5)
                QTimer::singleShot(50, this, [this] { sendNext(); });
        }
    }
    void hangUp()
    {
        if (m_client < 0)
            return;
        m_gateway.hangUp(m_client);
        m_client = -1;
    }
    void sendNext()
    {
        if (m_client < 0)
            return;
        if (m_pieces.isEmpty()) {
            if (m_closeAfter)
                hangUp();
            return;
        }
        m_gateway.send(m_client, m_pieces.takeFirst());
        QTimer::singleShot(100, this, [this] { sendNext(); });
    }

    FakeGateway m_gateway;
    QByteArrayList m_pieces;
    bool m_closeAfter = false;
    int m_closeAfterSettings = 5;
    int m_agreed = 0;
    int m_client = -1;
    QByteArray m_in;
};

// The program ending while a network open is still under way, run in a process of its own:
// the tool's window closes while the reconnect watch's try waits for a gateway.
int endWhileOpening(const QString &how)
{
    SilentListener silent;
    auto *link = new SerialLink;
    link->setNetworkTimeout(5000);
    if (!link->startOpen(silent.rfc2217Name()))
        return 3;
    QTimer::singleShot(200, qApp, [&] {
        if (how == QLatin1String("closed"))
            link->close();
        if (how != QLatin1String("kept"))
            delete link;
        QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

} // namespace

// A demanding service technician's ways with a network line: the program ending while an open
// waits, and a second open asked for while one waits.
class TestNetworkHostile : public QObject
{
    Q_OBJECT

private slots:
    void programEndsWhileAnOpenWaits_data();
    void programEndsWhileAnOpenWaits();
    void secondOpenWhileOneWaits_data();
    void secondOpenWhileOneWaits();
    void brokenTelnetFromTheGateway_data();
    void brokenTelnetFromTheGateway();
    void gatewayClosesDuringTheSettings_data();
    void gatewayClosesDuringTheSettings();
};

void TestNetworkHostile::programEndsWhileAnOpenWaits_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("link closed, then deleted") << "closed";
    QTest::newRow("link deleted") << "deleted";
    QTest::newRow("link left to the end") << "kept";
}

void TestNetworkHostile::programEndsWhileAnOpenWaits()
{
    QFETCH(QString, how);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--end-while-opening"), how});
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

void TestNetworkHostile::secondOpenWhileOneWaits_data()
{
    QTest::addColumn<bool>("local");
    QTest::newRow("a local port") << true;
    QTest::newRow("a network port, waiting") << false;
}

// open() waits for the gateway with the event loop running: a timer of the program (the
// reconnect watch's look for a lost adapter) may ask the link for another port meanwhile. The
// open under way keeps the link; the second is refused, and the link is left with one port.
void TestNetworkHostile::secondOpenWhileOneWaits()
{
    QFETCH(bool, local);
    PseudoTerminal pty;
    QString error;
    QVERIFY2(pty.open(&error), qPrintable(error));
    SilentListener silent;
    SilentListener other;
    SerialLink link;
    link.setNetworkTimeout(800);
    bool asked = false;
    bool secondOpened = true;
    QString secondError;
    QTimer::singleShot(100, this, [&] {
        asked = true;
        secondOpened = local ? link.open(pty.slavePath()) : link.startOpen(other.rfc2217Name());
        secondError = link.openErrorMessage();
    });
    QVERIFY(!link.open(silent.rfc2217Name()));
    QVERIFY(asked);
    QVERIFY(!secondOpened);
    QVERIFY2(secondError.startsWith("Could not open device "), qPrintable(secondError));
    // The first open's own outcome is what the link tells.
    const QString message = link.openErrorMessage();
    QVERIFY2(message.startsWith("Could not open device " + silent.rfc2217Name() + '\n'),
             qPrintable(message));
    QVERIFY2(message.contains("Brak odpowiedzi od 127.0.0.1"), qPrintable(message));
    QVERIFY(!link.isOpen());
    QVERIFY(!link.isOpening());
    // Nothing of the second try comes later either.
    QSignalSpy opened(&link, &SerialLink::opened);
    QSignalSpy failed(&link, &SerialLink::openFailed);
    QVERIFY(!failed.wait(1200));
    QCOMPARE(opened.count(), 0);
    QVERIFY(!link.isOpen());
}

void TestNetworkHostile::brokenTelnetFromTheGateway_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QByteArray>("shown"); // what the line's bytes are, once the server closes
    const QByteArray iac = bytes({IAC});
    QTest::newRow("escaped 0xFF cut between two reads")
        << QByteArrayList{"AB" + iac, iac + "CD\r\n"}
        << QByteArray("AB\xff"
                      "CD\r\n");
    QTest::newRow("subnegotiation of 200 kB")
        << QByteArrayList{"before", bytes({IAC, SB, COM_PORT}) + QByteArray(200000, 'x') +
                                        bytes({IAC, SE}) + "after"}
        << QByteArray("beforeafter");
    QTest::newRow("subnegotiation never ended")
        << QByteArrayList{"before", bytes({IAC, SB, char(99)}) + QByteArray(100000, 'y')}
        << QByteArray("before");
    QTest::newRow("unknown command")
        << QByteArrayList{"a" + bytes({IAC, char(1)}) + "b"} << QByteArray("ab");
}

// Whatever the gateway sends, the window keeps working: the bytes of the line arrive, Telnet's
// own are taken out, and the server closing is one loss.
void TestNetworkHostile::brokenTelnetFromTheGateway()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(QByteArray, shown);
    HostileTelnetServer server(pieces, true);
    SerialLink link;
    QByteArray received;
    connect(&link, &SerialLink::received, this, [&](const QByteArray &c) { received += c; });
    QSignalSpy lost(&link, &SerialLink::deviceLost);
    QVERIFY2(link.open(server.name()), qPrintable(link.openErrorMessage()));
    QVERIFY(lost.wait(10000));
    QCOMPARE(received, shown);
    QVERIFY(!lost.wait(300));
    QCOMPARE(lost.count(), 1);
    QVERIFY(!link.isOpen());
}

void TestNetworkHostile::gatewayClosesDuringTheSettings_data()
{
    QTest::addColumn<int>("agreed");
    QTest::newRow("at once") << 0;
    QTest::newRow("after the speed") << 1;
    QTest::newRow("after four settings") << 4;
}

// The gateway hangs up before the settings are agreed (ser2net without its device, a gateway
// restarting): the open fails at once, not at the time-out, and says that the server closed.
void TestNetworkHostile::gatewayClosesDuringTheSettings()
{
    QFETCH(int, agreed);
    HostileTelnetServer server({}, true, agreed);
    SerialLink link;
    link.setNetworkTimeout(20000);
    QVERIFY(!link.open(server.name()));
    const QString message = link.openErrorMessage();
    QVERIFY2(message.startsWith("Could not open device " + server.name() + '\n'),
             qPrintable(message));
    QVERIFY2(message.contains("serwer zamknął połączenie"), qPrintable(message));
    QVERIFY(!link.isOpen());
    QVERIFY(!link.isOpening());
}

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--end-while-opening") == 0) {
        QCoreApplication app(argc, argv);
        return endWhileOpening(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestNetworkHostile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_networkhostile.moc"
