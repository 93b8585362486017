#include "desk.h"
#include "link/linksettings.h"
#include "person.h"
#include "pseudoterminal.h"
#include "ser2netgateway.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTest>

#include <memory>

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

private:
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

QTEST_MAIN(TestNetworkDesk)
#include "tst_networkdesk.moc"
