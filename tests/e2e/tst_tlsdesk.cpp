// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "desk.h"
#include "link/linksettings.h"
#include "person.h"
#include "pseudoterminal.h"
#include "ser2netgateway.h"
#include "testcertificates.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using Server = TestCertificates::Server;

// The controller's gateway with ser2net's ssl layer: the person types the "+ssl" name into the
// port box, and the desk works as over a plain connection once the gateway's certificate has
// passed; a gateway whose certificate does not is not talked to at all.
class TestTlsDesk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void commandOverTls_data();
    void commandOverTls();
    void certificateForAnotherHostRefused();
    void gatewayBackReconnectsOverTls();

private:
    // The simulator's line behind the TLS gateway as the kind of connection asks, the other
    // one in front of a spare line; returns the name to type.
    QString startGateway(Server server, bool rfc2217);
    QLabel *status() const { return m_desk->find<QLabel>("Status"); }

    TestCertificates m_certificates;
    std::unique_ptr<Desk> m_desk;
    std::unique_ptr<PseudoTerminal> m_otherLine;
    std::unique_ptr<Ser2NetGateway> m_gateway;
};

void TestTlsDesk::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QString error;
    QVERIFY2(m_certificates.make(&error), qPrintable(error));
    // The gateway's CA, as a site installs it for the tool.
    qputenv("SSL_CERT_FILE", QFile::encodeName(m_certificates.ca()));
}

void TestTlsDesk::init()
{
    QFile::remove(LinkSettings::fileName());
    SimOptions options = Desk::quietOptions();
    options.replyGapMs = 0;
    m_desk = std::make_unique<Desk>(options);
    QString error;
    QVERIFY2(m_desk->start(&error), qPrintable(error));
    m_desk->noAutomaticReconnection();
}

void TestTlsDesk::cleanup()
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

QString TestTlsDesk::startGateway(Server server, bool rfc2217)
{
    m_otherLine = std::make_unique<PseudoTerminal>();
    QString error;
    if (!m_otherLine->open(&error)) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    m_gateway = std::make_unique<Ser2NetGateway>();
    m_gateway->useTls(m_certificates.key(server), m_certificates.cert(server));
    const QString controller = m_desk->sim().devicePath();
    const QString spare = m_otherLine->slavePath();
    if (!m_gateway->start(rfc2217 ? spare : controller, rfc2217 ? controller : spare, &error)) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    return rfc2217 ? m_gateway->rfc2217Name() : m_gateway->rawName();
}

void TestTlsDesk::commandOverTls_data()
{
    QTest::addColumn<bool>("rfc2217");
    QTest::newRow("tcp+ssl") << false;
    QTest::newRow("rfc2217+ssl") << true;
}

// Opened and closed by hand from the typed name, then opened by the guard for the login; a
// command and its answer.
void TestTlsDesk::commandOverTls()
{
    QFETCH(bool, rfc2217);
    SimController &sim = m_desk->sim();
    const QString address = startGateway(Server::Good, rfc2217);
    QVERIFY(!address.isEmpty());
    QVERIFY(address.contains(QLatin1String("+ssl://")));

    Person::typeInto(m_desk->find<QComboBox>("ComBox"), address);
    m_desk->press("OpenComBtn");
    QCOMPARE(status()->text(), "Status: połączono");
    QCOMPARE(m_desk->window().link().devicePath(), address);
    m_desk->press("OpenComBtn");
    QCOMPARE(status()->text(), "Status: rozłączono");

    m_desk->logIn();
    QCOMPARE(status()->text(), "Status: połączono");
    m_desk->type(QStringLiteral("help"));
    QTRY_VERIFY(m_desk->console().contains("Komendy:"));
    QTRY_COMPARE(m_desk->console(), sim.line().written());
    QCOMPARE(LinkSettings::lastPort(), address);
}

void TestTlsDesk::certificateForAnotherHostRefused()
{
    const QString address = startGateway(Server::OtherHost, true);
    QVERIFY(!address.isEmpty());
    Person::typeInto(m_desk->find<QComboBox>("ComBox"), address);
    m_desk->modal().expect(ModalAnswerer::button(QMessageBox::Ok));
    m_desk->press("OpenComBtn");
    QTRY_COMPARE(m_desk->modal().seen().size(), 1);
    const QString message = m_desk->modal().seen().first();
    QVERIFY2(message.contains("Could not open device " + address + '\n'), qPrintable(message));
    QVERIFY2(message.contains("certyfikat serwera nie jest wystawiony dla 127.0.0.1"),
             qPrintable(message));
    QCOMPARE(status()->text(), "Status: rozłączono");
    QVERIFY(!m_desk->window().link().isOpen());
    // Not a byte went to the controller.
    QVERIFY(m_desk->commands().isEmpty());
}

// ser2net killed mid-session: one loss message; started again at the same ports, with the same
// certificate: the line is open again without a word, through a new TLS handshake.
void TestTlsDesk::gatewayBackReconnectsOverTls()
{
    auto *item = m_desk->find<QAction>("MenuAutoReconnect");
    if (!item->isChecked())
        Person::chooseMenuItem(m_desk->window().menuBar(), item);
    QVERIFY(item->isChecked());
    SimController &sim = m_desk->sim();
    const QString address = startGateway(Server::Good, true);
    QVERIFY(!address.isEmpty());
    Person::typeInto(m_desk->find<QComboBox>("ComBox"), address);
    m_desk->logIn();

    m_desk->modal().expect(ModalAnswerer::button(QMessageBox::Ok));
    m_gateway->kill();
    QTRY_COMPARE(status()->text(), "Status: rozłączono");
    QTRY_VERIFY(m_desk->modal().allUsed());
    QCOMPARE(m_desk->console(), sim.line().written());

    QString error;
    QVERIFY2(m_gateway->restart(m_otherLine->slavePath(), sim.devicePath(), &error),
             qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(status()->text(), "Status: połączono", 10000);
    QCOMPARE(m_desk->window().link().devicePath(), address);
    m_desk->type(QStringLiteral("help"));
    QTRY_VERIFY(m_desk->console().contains("Komendy:"));
    QCOMPARE(m_desk->modal().seenTexts().filter("Utracono").size(), 1);
}

QTEST_MAIN(TestTlsDesk)
#include "tst_tlsdesk.moc"
