// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The built program on a private X server, opening a line behind a gateway that is slow to
// agree the serial settings, driven by real X input: while the window waits for the gateway,
// X holds the person's clicks back and hands them over once the wait is over.

#include "fakegateway.h"
#include "formmap.h"
#include "ser2netgateway.h"
#include "xdesk.h"
#include "xserver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>

namespace {

constexpr int WaitMs = 10000;
using namespace Telnet;

void endWithTheTest()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

// An RFC 2217 gateway that takes each connection at once and asks for COM port control, and
// so answers the settings, only after a pause. Counts the connections, notes one closed and
// keeps what came on each.
class SlowGateway : public QObject
{
public:
    explicit SlowGateway(int pauseMs) : m_gateway(100)
    {
        m_gateway.connected = [this, pauseMs](int client) {
            m_connection[client] = int(m_heard.size());
            m_heard.append(QByteArray());
            QTimer::singleShot(pauseMs, this, [this, client] {
                m_gateway.send(client, bytes({IAC, DO, COM_PORT}));
            });
        };
        m_gateway.received = [this](int client, const QByteArray &bytes) {
            QByteArray &in = m_in[client];
            in += bytes;
            m_heard[m_connection.value(client)] += bytes;
            answer(client, in);
        };
    }
    QString name() const { return m_gateway.rfc2217Name(); }
    int connections() const { return m_gateway.connections(); }
    bool anyClosed() const { return m_gateway.anyClosed(); }
    int agreed() const { return m_agreed; }
    QByteArray heard(int connection) const { return m_heard.value(connection); }

private:
    void answer(int client, QByteArray &in)
    {
        for (;;) {
            const qsizetype at = in.indexOf(bytes({IAC, SB}));
            if (at < 0)
                return;
            const qsizetype end = in.indexOf(bytes({IAC, SE}), at);
            if (end < 0)
                return;
            QByteArray option = in.mid(at + 2, end - at - 2);
            in.remove(0, end + 2);
            if (option.size() < 2 || option.at(0) != COM_PORT)
                continue;
            if (option.at(1) >= 1 && option.at(1) <= 5)
                ++m_agreed;
            option[1] = char(option.at(1) + 100);
            m_gateway.send(client, subnegotiation(option));
        }
    }

    FakeGateway m_gateway;
    QHash<int, QByteArray> m_in;
    QHash<int, int> m_connection;
    QList<QByteArray> m_heard; // by connection, in the order they came
    int m_agreed = 0;
};

} // namespace

class TestRealWindowNetwork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void clicksWhileTheGatewayIsAwaitedCloseNothing();

private:
    QTemporaryDir m_dir;
    QProcess m_program;
    XDesk m_desk;
    std::unique_ptr<FormMap> m_map;
    std::unique_ptr<SlowGateway> m_gateway;
    WId m_main = 0;
};

void TestRealWindowNetwork::initTestCase()
{
    QVERIFY2(m_dir.isValid(), qPrintable(m_dir.errorString()));
    m_gateway = std::make_unique<SlowGateway>(2000);
    // The program starts with the gateway's address in the port box, as remembered.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("quellnode-tools")));
    QFile settings(m_dir.filePath(QStringLiteral("quellnode-tools/quellnode-tools.conf")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[link]\nlastPort=" + m_gateway->name().toUtf8() + "\n");
    settings.close();

    m_map = std::make_unique<FormMap>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());
    m_program.setProcessEnvironment(environment);
    m_program.setProgram(QStringLiteral(QUELLNODE_TOOLS));
    m_program.setWorkingDirectory(m_dir.path());
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.setChildProcessModifier(endWithTheTest);
    m_program.start();
    QVERIFY2(m_program.waitForStarted(WaitMs), qPrintable(m_program.errorString()));
    QTRY_COMPARE_WITH_TIMEOUT(m_desk.visibleWindows(m_program.processId()).size(), 1, WaitMs);
    m_main = m_desk.visibleWindows(m_program.processId()).constFirst();
    QCOMPARE(m_desk.geometry(m_main).size(), m_map->windowSize());
    QVERIFY2(m_desk.focus(m_main), qPrintable(m_desk.lastError()));
}

void TestRealWindowNetwork::cleanupTestCase()
{
    if (m_program.state() != QProcess::NotRunning) {
        m_program.terminate();
        if (!m_program.waitForFinished(WaitMs))
            m_program.kill();
        m_program.waitForFinished(WaitMs);
    }
    m_map.reset();
}

// The person presses OPEN/CLOSE, and, as nothing seems to happen while the gateway is slow,
// presses it twice more. The line opens once and stays open: the clicks made during the wait
// were no wish to close it and open it again.
void TestRealWindowNetwork::clicksWhileTheGatewayIsAwaitedCloseNothing()
{
    const QPoint button = m_map->control("OpenComBtn").center();
    QVERIFY(!button.isNull());
    QVERIFY2(m_desk.click(m_main, button), qPrintable(m_desk.lastError()));
    QTRY_COMPARE_WITH_TIMEOUT(m_gateway->connections(), 1, WaitMs);
    QVERIFY2(m_desk.click(m_main, button), qPrintable(m_desk.lastError()));
    QVERIFY2(m_desk.click(m_main, button), qPrintable(m_desk.lastError()));
    QCOMPARE(m_gateway->agreed(), 0); // the clicks came while the open waited
    QTRY_COMPARE_WITH_TIMEOUT(m_gateway->agreed(), 5, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_desk.grab(m_main, m_map->control("Status")),
                              m_map->statusArea(true), WaitMs);
    // A line typed now goes out after every click made before it: X hands the program its
    // input in order, so a held click let through would have closed the line and opened
    // another (waiting for the gateway) before the line is sent.
    QVERIFY2(m_desk.click(m_main, m_map->control("ComboBox").center()),
             qPrintable(m_desk.lastError()));
    QVERIFY2(m_desk.type(QStringLiteral("VERSION")), qPrintable(m_desk.lastError()));
    QVERIFY2(m_desk.key(QStringLiteral("Return")), qPrintable(m_desk.lastError()));
    QTRY_VERIFY_WITH_TIMEOUT(m_gateway->heard(m_gateway->connections() - 1).contains("VERSION"),
                             WaitMs);
    QCOMPARE(m_gateway->connections(), 1);
    QVERIFY(!m_gateway->anyClosed());
    QCOMPARE(m_desk.grab(m_main, m_map->control("Status")), m_map->statusArea(true));

    // The button answers again: a click now closes the line.
    QVERIFY2(m_desk.click(m_main, button), qPrintable(m_desk.lastError()));
    QTRY_VERIFY_WITH_TIMEOUT(m_gateway->anyClosed(), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_desk.grab(m_main, m_map->control("Status")),
                              m_map->statusArea(false), WaitMs);
}

int main(int argc, char *argv[])
{
    XServer server;
    if (!server.startAsDisplay(QStringLiteral(REALWINDOW_DIR "/xvfb-network.log"),
                               "tst_realwindownetwork"))
        return 1;

    QApplication app(argc, argv);
    TestRealWindowNetwork test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_realwindownetwork.moc"
