// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "link/networkport.h"
#include "link/seriallink.h"
#include "pseudoterminal.h"
#include "ser2netgateway.h"
#include "testcertificates.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using Server = TestCertificates::Server;

// The link to a line behind the real ser2net with its ssl layer: the certificate of the gateway
// is checked against the CAs this computer trusts (here SSL_CERT_FILE names the test's CA) and
// must be issued for the host in the port name; anything else is refused before a byte of the
// line goes out.
class TestTlsLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void bytesBothWays_data();
    void bytesBothWays();
    void serialSettingsOverTls();
    void busyReaderCatchesUpOverTls();
    void trustedCasFromTheEnvironment_data();
    void trustedCasFromTheEnvironment();
    void untrustedCertificateRefused_data();
    void untrustedCertificateRefused();
    void plainServerAtTlsName_data();
    void plainServerAtTlsName();

private:
    bool startGateway(Server server, bool tls = true);
    PseudoTerminal &lineOf(const QString &kind)
    {
        return kind == QLatin1String("raw") ? *m_raw : *m_rfc2217;
    }
    QString nameOf(const QString &kind) const
    {
        return kind == QLatin1String("raw") ? m_gateway->rawName() : m_gateway->rfc2217Name();
    }

    TestCertificates m_certificates;
    std::unique_ptr<PseudoTerminal> m_raw;
    std::unique_ptr<PseudoTerminal> m_rfc2217;
    std::unique_ptr<Ser2NetGateway> m_gateway;
};

void TestTlsLink::initTestCase()
{
    QString error;
    QVERIFY2(m_certificates.make(&error), qPrintable(error));
}

void TestTlsLink::init()
{
    qputenv("SSL_CERT_FILE", QFile::encodeName(m_certificates.ca()));
    qunsetenv("SSL_CERT_DIR");
    m_raw = std::make_unique<PseudoTerminal>();
    m_rfc2217 = std::make_unique<PseudoTerminal>();
    QString error;
    QVERIFY2(m_raw->open(&error), qPrintable(error));
    QVERIFY2(m_rfc2217->open(&error), qPrintable(error));
    m_gateway = std::make_unique<Ser2NetGateway>();
}

void TestTlsLink::cleanup()
{
    m_gateway.reset();
    m_raw.reset();
    m_rfc2217.reset();
    qunsetenv("SSL_CERT_FILE");
}

bool TestTlsLink::startGateway(Server server, bool tls)
{
    if (tls)
        m_gateway->useTls(m_certificates.key(server), m_certificates.cert(server));
    QString error;
    const bool started = m_gateway->start(m_raw->slavePath(), m_rfc2217->slavePath(), &error);
    if (!started)
        qWarning("%s", qPrintable(error));
    return started;
}

void TestTlsLink::bytesBothWays_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("byName");
    QTest::newRow("raw over TLS") << "raw" << false;
    // Telnet doubles 0xFF inside the TLS stream: both ends must undo it.
    QTest::newRow("rfc2217 over TLS, 0xFF escaped") << "rfc2217" << false;
    // The certificate names localhost: the name is checked, not only an address.
    QTest::newRow("rfc2217 over TLS, host by name") << "rfc2217" << true;
}

void TestTlsLink::bytesBothWays()
{
    QFETCH(QString, kind);
    QFETCH(bool, byName);
    QVERIFY(startGateway(Server::Good));
    QString name = nameOf(kind);
    if (byName)
        name.replace(QLatin1String("127.0.0.1"), QLatin1String("localhost"));
    PseudoTerminal &line = lineOf(kind);
    QByteArray atController;
    connect(&line, &PseudoTerminal::received, this,
            [&](const QByteArray &data) { atController += data; });
    SerialLink link;
    QByteArray atTool;
    connect(&link, &SerialLink::received, this, [&](const QByteArray &chunk) { atTool += chunk; });
    QVERIFY2(link.open(name), qPrintable(link.openErrorMessage()));
    QCOMPARE(link.devicePath(), name);

    const QByteArray command("setread\r\n\xff\xff"
                             "a\xff\r\n",
                             15);
    QVERIFY(link.send(command));
    QTRY_COMPARE(atController, command);

    QByteArray reply;
    for (int i = 0; i < 64; ++i)
        for (int b = 0; b < 256; ++b)
            reply.append(char(b));
    reply.append(QByteArray(3000, '\xff'));
    QVERIFY(line.write(reply));
    QTRY_COMPARE(atTool, reply);

    // The gateway going away is told once, as without TLS.
    QSignalSpy lost(&link, &SerialLink::deviceLost);
    m_gateway->kill();
    QTRY_COMPARE(lost.count(), 1);
    QVERIFY(!link.isOpen());
}

void TestTlsLink::serialSettingsOverTls()
{
    // ser2net starts the line at 9600 baud, 7 data bits, even parity: only the tool's
    // settings, agreed through the TLS connection, bring it to 115200 8N1.
    m_gateway->setLineSettings(QStringLiteral("9600e71"));
    QVERIFY(startGateway(Server::Good));
    SerialLink link;
    QVERIFY2(link.open(m_gateway->rfc2217Name()), qPrintable(link.openErrorMessage()));
    // The line as ser2net set it up, read from the pseudo-terminal's own end.
    const int fd = ::open(QFile::encodeName(m_rfc2217->slavePath()).constData(),
                          O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(fd >= 0);
    termios line{};
    QVERIFY(::tcgetattr(fd, &line) == 0);
    ::close(fd);
    QCOMPARE(::cfgetospeed(&line), speed_t(B115200));
    QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(line.c_cflag & PARENB, tcflag_t(0));
    QCOMPARE(line.c_cflag & CSTOPB, tcflag_t(0));
    QCOMPARE(line.c_cflag & CRTSCTS, tcflag_t(0));
}

// A reader that falls behind holds the server back (the socket is no longer read past
// NetworkPort::kReadAhead); once it reads again, everything comes, in order, over TLS too.
void TestTlsLink::busyReaderCatchesUpOverTls()
{
    QVERIFY(startGateway(Server::Good));
    NetworkPort port;
    QVERIFY2(port.open(*NetworkAddress::parse(m_gateway->rawName()), 5000),
             qPrintable(port.detail()));
    QVERIFY(port.write("\r\n") == 2); // ser2net opens the line at the first byte
    QByteArray atController;
    connect(m_raw.get(), &PseudoTerminal::received, this,
            [&](const QByteArray &data) { atController += data; });
    QTRY_COMPARE(atController, QByteArray("\r\n"));
    QByteArray sent;
    for (int i = 0; sent.size() < 3 * NetworkPort::kReadAhead; ++i)
        sent += QByteArray::number(i).rightJustified(10, '0') + "\r\n";
    QVERIFY(m_raw->write(sent));
    // Not read while the reader is busy: what waits stays bounded.
    QTRY_VERIFY(port.bytesAvailable() >= NetworkPort::kReadAhead);
    QTest::qWait(300);
    QVERIFY(port.bytesAvailable() < 2 * NetworkPort::kReadAhead);
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT((got += port.readAll(), got.size() == sent.size()), 20000);
    QCOMPARE(got, sent);
}

void TestTlsLink::trustedCasFromTheEnvironment_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("folder");
    // gensio reads commas, parentheses, quotes and backslashes as its own.
    QTest::newRow("SSL_CERT_FILE in an odd folder") << "SSL_CERT_FILE"
                                                    << "ca, (site \"A\") 'x'\\y=z";
    QTest::newRow("SSL_CERT_DIR, hashed") << "SSL_CERT_DIR"
                                          << "hashed";
}

void TestTlsLink::trustedCasFromTheEnvironment()
{
    QFETCH(QString, variable);
    QFETCH(QString, folder);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(folder));
    const QString path = dir.filePath(folder);
    QVERIFY(QFile::copy(m_certificates.ca(), path + QStringLiteral("/ca.pem")));
    qunsetenv("SSL_CERT_FILE");
    if (variable == QLatin1String("SSL_CERT_FILE")) {
        qputenv("SSL_CERT_FILE", QFile::encodeName(path + QStringLiteral("/ca.pem")));
    } else {
        QProcess rehash;
        rehash.start(QStringLiteral("openssl"), {QStringLiteral("rehash"), path});
        QVERIFY(rehash.waitForFinished(10000) && rehash.exitCode() == 0);
        qputenv("SSL_CERT_DIR", QFile::encodeName(path));
    }
    QVERIFY(startGateway(Server::Good));
    SerialLink link;
    QVERIFY2(link.open(m_gateway->rfc2217Name()), qPrintable(link.openErrorMessage()));
    QVERIFY(link.send("\r\n"));
    QByteArray atController;
    connect(m_rfc2217.get(), &PseudoTerminal::received, this,
            [&](const QByteArray &data) { atController += data; });
    QTRY_COMPARE(atController, QByteArray("\r\n"));
}

void TestTlsLink::untrustedCertificateRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("server");
    QTest::addColumn<QString>("trusted"); // SSL_CERT_FILE; empty: the system's own CAs
    QTest::addColumn<QString>("why");

    const QString testCa = QStringLiteral("<test CA>");
    QTest::newRow("signed by another CA")
        << "rfc2217" << int(Server::ForeignCa) << testCa
        << "certyfikat serwera nie jest podpisany przez zaufany urząd certyfikacji";
    QTest::newRow("self-signed, raw")
        << "raw" << int(Server::SelfSigned) << testCa
        << "certyfikat serwera nie jest podpisany przez zaufany urząd certyfikacji";
    QTest::newRow("issued for another host")
        << "rfc2217" << int(Server::OtherHost) << testCa
        << "certyfikat serwera nie jest wystawiony dla 127.0.0.1 (wystawiony dla: "
           "gateway.example, 10.9.8.7)";
    QTest::newRow("issued for another host, raw")
        << "raw" << int(Server::OtherHost) << testCa
        << "certyfikat serwera nie jest wystawiony dla 127.0.0.1";
    // The test's CA is no CA of this computer.
    QTest::newRow("the system's CAs only")
        << "rfc2217" << int(Server::Good) << QString()
        << "certyfikat serwera nie jest podpisany przez zaufany urząd certyfikacji";
    QTest::newRow("trusted CAs missing")
        << "rfc2217" << int(Server::Good) << "/nonexistent/ca.pem"
        << "nie udało się wczytać zaufanych certyfikatów CA z /nonexistent/ca.pem";
}

void TestTlsLink::untrustedCertificateRefused()
{
    QFETCH(QString, kind);
    QFETCH(int, server);
    QFETCH(QString, trusted);
    QFETCH(QString, why);
    if (trusted.isEmpty())
        qunsetenv("SSL_CERT_FILE");
    else if (trusted != QLatin1String("<test CA>"))
        qputenv("SSL_CERT_FILE", QFile::encodeName(trusted));
    QVERIFY(startGateway(Server(server)));
    QByteArray atController;
    connect(&lineOf(kind), &PseudoTerminal::received, this,
            [&](const QByteArray &data) { atController += data; });

    SerialLink link;
    const QString name = nameOf(kind);
    QVERIFY(!link.open(name));
    QVERIFY(!link.isOpen());
    QCOMPARE(link.errorString(), "Could not open device " + name);
    const QString message = link.openErrorMessage();
    QVERIFY2(message.startsWith("Could not open device " + name + '\n'), qPrintable(message));
    QVERIFY2(message.contains(why), qPrintable(message));
    QVERIFY2(message.contains("Połączenie TLS z 127.0.0.1"), qPrintable(message));
    // Nothing went to the line.
    QTest::qWait(100);
    QCOMPARE(atController, QByteArray());
}

void TestTlsLink::plainServerAtTlsName_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    // The telnet server speaks first: what comes back is no TLS.
    QTest::newRow("rfc2217 server without ssl") << "rfc2217"
                                                << "nie odpowiedział po TLS";
    // A raw line answers nothing to the TLS greeting: the time-out, with the likely cause.
    QTest::newRow("raw server without ssl") << "raw"
                                            << "ser2net musi mieć dla tego portu warstwę ssl";
}

void TestTlsLink::plainServerAtTlsName()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    QVERIFY(startGateway(Server::Good, false));
    const quint16 port =
        kind == QLatin1String("raw") ? m_gateway->rawPort() : m_gateway->rfc2217Port();
    const QString name = QStringLiteral("%1+ssl://127.0.0.1:%2")
                             .arg(kind == QLatin1String("raw") ? "tcp" : "rfc2217")
                             .arg(port);
    SerialLink link;
    link.setNetworkTimeout(1500);
    QVERIFY(!link.open(name));
    QVERIFY(!link.isOpen());
    const QString message = link.openErrorMessage();
    QVERIFY2(message.startsWith("Could not open device " + name + '\n'), qPrintable(message));
    QVERIFY2(message.contains(why), qPrintable(message));
}

QTEST_GUILESS_MAIN(TestTlsLink)
#include "tst_tlslink.moc"
