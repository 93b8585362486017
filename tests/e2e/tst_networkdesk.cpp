// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "desk.h"
#include "link/linksettings.h"
#include "person.h"
#include "pseudoterminal.h"
#include "ser2netgateway.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

#include <unistd.h>

using Field = SimSettings::Field;

// A controller in a far cabinet, its line behind the real ser2net: the person types the
// gateway's address into the port box instead of a device, and the desk works as with an
// adapter on the desk.
class TestNetworkDesk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loginAndPageThroughGateway_data();
    void loginAndPageThroughGateway();
    void openFailureTellsWhy_data();
    void openFailureTellsWhy();
    void waitForTheGatewayShowsABusyPointer();
    void gatewayBackReconnects_data();
    void gatewayBackReconnects();
    void gatewayWithoutItsDeviceIsTriedQuietly();
    void closedByHandStaysClosed();
    void everyByteValueIntoTheConsole();

private:
    // The simulator's line behind the gateway as the kind of connection asks, the other one
    // in front of a spare line; returns the address to type.
    QString startGateway(bool rfc2217);
    // The gateway and its controller lose power and come back: ser2net killed, a new line for
    // the controller (locked again), ser2net started at the same ports.
    bool powerCycle(bool rfc2217);
    // Reconnection on, as the person sets it in the menu.
    void automaticReconnection();
    QLabel *status() const { return m_desk->find<QLabel>("Status"); }

    std::unique_ptr<Desk> m_desk;
    std::unique_ptr<PseudoTerminal> m_otherLine;
    std::unique_ptr<Ser2NetGateway> m_gateway;
};

void TestNetworkDesk::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestNetworkDesk::init()
{
    QFile::remove(LinkSettings::fileName());
    // The tool sends "setread" and "inpread" back to back. Between the pseudo-terminal and the
    // tool there are two more processes and a socket, so the end of one reply and the next
    // often come in one read; the link hands them on as two pieces. No pause between replies.
    SimOptions options = Desk::quietOptions();
    options.replyGapMs = 0;
    m_desk = std::make_unique<Desk>(options);
    QString error;
    QVERIFY2(m_desk->start(&error), qPrintable(error));
    m_desk->noAutomaticReconnection();
}

void TestNetworkDesk::cleanup()
{
    const QStringList seen = m_desk->modal().seen();
    const int unexpected = m_desk->modal().unexpected();
    const bool allUsed = m_desk->modal().allUsed();
    m_desk.reset();
    m_gateway.reset();
    m_otherLine.reset();
    QVERIFY2(unexpected == 0, qPrintable(seen.join(QLatin1String(" / "))));
    QVERIFY2(allUsed, "an expected dialog never came");
}

void TestNetworkDesk::loginAndPageThroughGateway_data()
{
    QTest::addColumn<bool>("rfc2217");
    QTest::newRow("raw tcp") << false;
    QTest::newRow("rfc2217") << true;
}

QString TestNetworkDesk::startGateway(bool rfc2217)
{
    SimController &sim = m_desk->sim();
    m_otherLine = std::make_unique<PseudoTerminal>();
    QString error;
    if (!m_otherLine->open(&error)) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    m_gateway = std::make_unique<Ser2NetGateway>();
    const QString controller = sim.devicePath();
    const QString spare = m_otherLine->slavePath();
    if (!m_gateway->start(rfc2217 ? spare : controller, rfc2217 ? controller : spare, &error)) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    return rfc2217 ? m_gateway->rfc2217Name() : m_gateway->rawName();
}

bool TestNetworkDesk::powerCycle(bool rfc2217)
{
    SimController &sim = m_desk->sim();
    sim.line().hangUp();
    QString error;
    if (!sim.start(&error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    const QString controller = sim.devicePath();
    const QString spare = m_otherLine->slavePath();
    if (!m_gateway->restart(rfc2217 ? spare : controller, rfc2217 ? controller : spare, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

void TestNetworkDesk::automaticReconnection()
{
    auto *item = m_desk->find<QAction>("MenuAutoReconnect");
    if (!item->isChecked())
        Person::chooseMenuItem(m_desk->window().menuBar(), item);
    QVERIFY(item->isChecked());
}

// Opened and closed by hand, then opened by the guard for the login; a page filled from the
// settings dump; the gateway dies and the window says so once.
void TestNetworkDesk::loginAndPageThroughGateway()
{
    QFETCH(bool, rfc2217);
    SimController &sim = m_desk->sim();
    m_otherLine = std::make_unique<PseudoTerminal>();
    QString error;
    QVERIFY2(m_otherLine->open(&error), qPrintable(error));
    m_gateway = std::make_unique<Ser2NetGateway>();
    const QString controller = sim.devicePath();
    const QString spare = m_otherLine->slavePath();
    QVERIFY2(m_gateway->start(rfc2217 ? spare : controller, rfc2217 ? controller : spare, &error),
             qPrintable(error));
    const QString address = rfc2217 ? m_gateway->rfc2217Name() : m_gateway->rawName();

    Person::typeInto(m_desk->find<QComboBox>("ComBox"), address);
    m_desk->press("OpenComBtn");
    QCOMPARE(status()->text(), "Status: połączono");
    m_desk->press("OpenComBtn");
    QCOMPARE(status()->text(), "Status: rozłączono");

    m_desk->logIn();
    QCOMPARE(status()->text(), "Status: połączono");
    QCOMPARE(m_desk->window().link().devicePath(), address);
    QCOMPARE(LinkSettings::lastPort(), address);
    // The reboot delay set from the console comes back in the page's settings dump.
    m_desk->type(QStringLiteral("time=12"));
    QTRY_COMPARE(sim.setting(Field::TIME), "12");
    m_desk->showPage(Desk::ControlPanel);
    QTRY_COMPARE(m_desk->find<QLineEdit>("EdTime1")->text(), "12");
    QTRY_COMPARE(m_desk->console(), sim.line().written());

    m_desk->modal().expect(ModalAnswerer::button(QMessageBox::Ok));
    m_gateway->kill();
    QTRY_COMPARE(status()->text(), "Status: rozłączono");
    QTRY_VERIFY(m_desk->modal().allUsed());
    const QStringList lost = m_desk->modal().seen().filter(QStringLiteral("Utracono"));
    QCOMPARE(lost.size(), 1);
    QVERIFY2(lost.first().contains(address), qPrintable(lost.first()));
    QVERIFY(!m_desk->window().link().isOpen());
    QCOMPARE(m_desk->console(), sim.line().written());
}

void TestNetworkDesk::openFailureTellsWhy_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("why");

    const quint16 closed = Ser2NetGateway::closedPort();
    QTest::newRow("wrong port, raw tcp") << QStringLiteral("tcp://127.0.0.1:%1").arg(closed)
                                         << "czy ser2net działa? czy port jest właściwy?";
    QTest::newRow("wrong port, rfc2217") << QStringLiteral("rfc2217://127.0.0.1:%1").arg(closed)
                                         << "czy ser2net działa? czy port jest właściwy?";
    QTest::newRow("host not found") << "rfc2217://quellnode-no-such-gateway.invalid:4001"
                                    << "Nie znaleziono komputera";
}

void TestNetworkDesk::openFailureTellsWhy()
{
    QFETCH(QString, address);
    QFETCH(QString, why);
    Person::typeInto(m_desk->find<QComboBox>("ComBox"), address);
    m_desk->modal().expect(ModalAnswerer::button(QMessageBox::Ok));
    m_desk->press("OpenComBtn");
    QTRY_COMPARE(m_desk->modal().seen().size(), 1);
    const QString message = m_desk->modal().seen().first();
    QVERIFY2(message.contains("Could not open device " + address + '\n'), qPrintable(message));
    QVERIFY2(message.contains(why), qPrintable(message));
    QCOMPARE(status()->text(), "Status: rozłączono");
}

// A gateway that takes the connection and never answers: while the window waits for it, the
// pointer is busy; once the open has given up, it is the normal pointer again, the message
// about the failure shown with it.
void TestNetworkDesk::waitForTheGatewayShowsABusyPointer()
{
    quint16 port = 0;
    const int fd = Ser2NetGateway::listenOnLoopback(4, &port);
    QVERIFY(fd >= 0);
    m_desk->window().link().setNetworkTimeout(1000);
    Person::typeInto(m_desk->find<QComboBox>("ComBox"),
                     QStringLiteral("rfc2217://127.0.0.1:%1").arg(port));
    std::optional<Qt::CursorShape> whileWaiting;
    QTimer::singleShot(300, this, [&] {
        whileWaiting = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                                      : Qt::ArrowCursor;
    });
    std::optional<bool> busyAtTheMessage;
    m_desk->modal().expect([&](QWidget *dialog) {
        busyAtTheMessage = QApplication::overrideCursor() != nullptr;
        ModalAnswerer::button(QMessageBox::Ok)(dialog);
    });
    m_desk->press("OpenComBtn");
    QTRY_COMPARE(m_desk->modal().seen().size(), 1);
    ::close(fd);
    QCOMPARE(whileWaiting, std::optional<Qt::CursorShape>(Qt::WaitCursor));
    QCOMPARE(busyAtTheMessage, std::optional<bool>(false));
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY2(m_desk->modal().seen().first().contains("Brak odpowiedzi od 127.0.0.1"),
             qPrintable(m_desk->modal().seen().first()));
}

void TestNetworkDesk::gatewayBackReconnects_data()
{
    loginAndPageThroughGateway_data();
}

// ser2net killed mid-session: one loss message, nothing received lost, and the window goes on
// working while the tool tries the gateway again in the background. Back at the same address:
// reopened without a word, the status label green with the time in its tool tip, nothing sent
// on reconnecting; the controller, powered up again, asks for its code at the next command.
void TestNetworkDesk::gatewayBackReconnects()
{
    QFETCH(bool, rfc2217);
    automaticReconnection();
    SimController &sim = m_desk->sim();
    const QString address = startGateway(rfc2217);
    QVERIFY(!address.isEmpty());
    Person::typeInto(m_desk->find<QComboBox>("ComBox"), address);
    m_desk->logIn();
    m_desk->type(QStringLiteral("help"));
    QTRY_VERIFY(m_desk->console().contains("Komendy:"));

    m_desk->modal().expect(ModalAnswerer::button(QMessageBox::Ok));
    m_gateway->kill();
    QTRY_COMPARE(status()->text(), "Status: rozłączono");
    QTRY_VERIFY(m_desk->modal().allUsed());
    QVERIFY(m_desk->window().reconnectWatch().isWatching());
    QCOMPARE(m_desk->console(), sim.line().written());

    // Tries that find nobody listening fail without a word and leave the window to the
    // person: the line times are switched on from the menu between them.
    QSignalSpy failed(&m_desk->window().link(), &SerialLink::openFailed);
    QTRY_VERIFY_WITH_TIMEOUT(failed.count() >= 2, 3 * ReconnectWatch::kNetworkIntervalMs);
    auto *lineTimes = m_desk->find<QAction>("MenuLineTimes");
    const bool timesShown = lineTimes->isChecked();
    Person::chooseMenuItem(m_desk->window().menuBar(), lineTimes);
    QCOMPARE(lineTimes->isChecked(), !timesShown);
    QVERIFY(!m_desk->window().link().isOpen());

    QSignalSpy received(&sim, &SimController::bytesReceived);
    QVERIFY(powerCycle(rfc2217));
    QTRY_COMPARE_WITH_TIMEOUT(status()->text(), "Status: połączono", 10000);
    QCOMPARE(status()->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    QVERIFY2(QRegularExpression("^Połączono ponownie z urządzeniem " +
                                QRegularExpression::escape(address) + " o \\d\\d:\\d\\d:\\d\\d\\.$")
                 .match(status()->toolTip())
                 .hasMatch(),
             qPrintable(status()->toolTip()));
    QVERIFY(!m_desk->window().reconnectWatch().isWatching());
    QCOMPARE(m_desk->window().link().devicePath(), address);

    const int commandsBefore = m_desk->commands().size();
    m_desk->modal().expect(ModalAnswerer::input(QString::fromLatin1(sim.code())));
    m_desk->type(QStringLiteral("version"));
    QTRY_VERIFY(sim.isUnlocked());
    QVERIFY(!received.isEmpty());
    QVERIFY2(received.first().first().toByteArray().startsWith("version\r"),
             received.first().first().toByteArray().constData());
    QTRY_COMPARE(m_desk->console().count("Zalogowano"), 2);
    QCOMPARE(m_desk->commands().mid(commandsBefore), (QByteArrayList{"version", sim.code()}));
    QCOMPARE(m_desk->modal().seenTexts().filter("Utracono").size(), 1);
    QTRY_COMPARE(m_desk->console(), sim.line().written());
}

// The gateway is back but its serial device is not: ser2net takes each raw connection, says
// "Device open failure" and closes it. The person hears of the outage once, not at every try;
// once the device is back too, the line is open again.
void TestNetworkDesk::gatewayWithoutItsDeviceIsTriedQuietly()
{
    automaticReconnection();
    SimController &sim = m_desk->sim();
    const QString address = startGateway(false);
    QVERIFY(!address.isEmpty());
    Person::typeInto(m_desk->find<QComboBox>("ComBox"), address);
    m_desk->logIn();

    m_desk->modal().expect(ModalAnswerer::button(QMessageBox::Ok));
    m_gateway->kill();
    QTRY_VERIFY(m_desk->modal().allUsed());
    QString error;
    const QString missing = QStringLiteral("/dev/pts/quellnode-no-such-line");
    QVERIFY2(m_gateway->restart(missing, m_otherLine->slavePath(), &error), qPrintable(error));
    QSignalSpy opened(&m_desk->window().link(), &SerialLink::opened);
    QSignalSpy lost(&m_desk->window().link(), &SerialLink::deviceLost);
    QTRY_VERIFY_WITH_TIMEOUT(lost.count() >= 2, 4 * ReconnectWatch::kNetworkIntervalMs);
    QVERIFY(opened.count() >= 2);
    QVERIFY(m_desk->console().contains("Device open failure"));
    QCOMPARE(m_desk->modal().seenTexts().filter("Utracono").size(), 1);
    QCOMPARE(status()->text(), "Status: rozłączono");

    QVERIFY2(m_gateway->restart(sim.devicePath(), m_otherLine->slavePath(), &error),
             qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(m_desk->window().link().isOpen() &&
                                 !m_desk->window().reconnectWatch().isWatching(),
                             3 * ReconnectWatch::kNetworkIntervalMs);
    QCOMPARE(status()->text(), "Status: połączono");
    m_desk->type(QStringLiteral("version"));
    const QByteArray version = sim.setting(Field::VERSION);
    QTRY_VERIFY(m_desk->console().endsWith(version + "\r\n"));
    QCOMPARE(m_desk->modal().seenTexts().filter("Utracono").size(), 1);
}

// A line the person closed is theirs: the gateway going away and coming back opens nothing.
void TestNetworkDesk::closedByHandStaysClosed()
{
    automaticReconnection();
    const QString address = startGateway(true);
    QVERIFY(!address.isEmpty());
    Person::typeInto(m_desk->find<QComboBox>("ComBox"), address);
    m_desk->press("OpenComBtn");
    QCOMPARE(status()->text(), "Status: połączono");
    m_desk->press("OpenComBtn");
    QCOMPARE(status()->text(), "Status: rozłączono");

    QSignalSpy opened(&m_desk->window().link(), &SerialLink::opened);
    QVERIFY(powerCycle(true));
    // Longer than two looks of a watch: none runs, and nothing is tried.
    QVERIFY(!opened.wait(2 * ReconnectWatch::kNetworkIntervalMs + 500));
    QVERIFY(!m_desk->window().reconnectWatch().isWatching());
    QVERIFY(!m_desk->window().link().isOpen());
    QCOMPARE(status()->text(), "Status: rozłączono");
}

// 10 MB of every byte value, 0xFF runs included, through RFC 2217 into the window: the
// console holds exactly what the controller sent.
void TestNetworkDesk::everyByteValueIntoTheConsole()
{
    SimController &sim = m_desk->sim();
    sim.setUnlocked(true);
    const QString address = startGateway(true);
    QVERIFY(!address.isEmpty());
    Person::typeInto(m_desk->find<QComboBox>("ComBox"), address);
    m_desk->press("OpenComBtn");
    QCOMPARE(status()->text(), "Status: połączono");
    // ser2net opens the controller's line when the tool connects: a first answer shows it has.
    m_desk->type(QStringLiteral("version"));
    const QByteArray version = sim.setting(Field::VERSION);
    QTRY_VERIFY(m_desk->console().endsWith(version + "\r\n"));

    constexpr qint64 size = 10 * 1024 * 1024;
    const qsizetype before = m_desk->console().size();
    sim.floodAllBytes(size);
    QTRY_COMPARE_WITH_TIMEOUT(m_desk->console().size(), before + size, 120000);
    QCOMPARE(sim.floodRemaining(), 0);
    QVERIFY(m_desk->console() == sim.line().written());
    QVERIFY(m_desk->window().link().isOpen());
}

QTEST_MAIN(TestNetworkDesk)
#include "tst_networkdesk.moc"
