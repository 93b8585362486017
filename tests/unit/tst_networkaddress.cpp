// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "link/networkaddress.h"
#include "link/portname.h"

#include <QTest>

// What the port box takes for a line behind a network gateway, and what it refuses to take.
class TestNetworkAddress : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds private slots by name and runs parse() once for each row that parse_data()
    // adds; the _data suffix is what pairs the two.
    void parse_data();
    void parse();
    void malformedStaysNetwork_data();
    void malformedStaysNetwork();
};

void TestNetworkAddress::parse_data()
{
    // Each row streams its values in this column order, and the types must match those QFETCH asks
    // for.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("rfc2217");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    // The normalised spelling, which can differ from what was typed.
    QTest::addColumn<QString>("shown");
    // The layers from the outermost inwards, then host and port, separated by commas.
    QTest::addColumn<QString>("gensio");

    QTest::newRow("rfc2217 by name")
        << "rfc2217://bramka-3:4001" << true << "bramka-3" << 4001 << "rfc2217://bramka-3:4001"
        << "telnet(rfc2217),tcp,bramka-3,4001";
    QTest::newRow("raw tcp by IPv4")
        << "tcp://192.168.10.7:2000" << false << "192.168.10.7" << 2000 << "tcp://192.168.10.7:2000"
        << "tcp,192.168.10.7,2000";
    // The brackets only keep the address's colons apart from the port's. They are gone from the
    // host, come back in the shown name, and give way to a separate ipv6 field for gensio.
    QTest::newRow("IPv6 in brackets")
        << "tcp://[::1]:4001" << false << "::1" << 4001 << "tcp://[::1]:4001"
        << "tcp,ipv6,::1,4001";
    QTest::newRow("full IPv6 over rfc2217") << "rfc2217://[fd00:12::7]:7000" << true << "fd00:12::7"
                                            << 7000 << "rfc2217://[fd00:12::7]:7000"
                                            << "telnet(rfc2217),tcp,ipv6,fd00:12::7,7000";
    // Only a bare slash after the port is dropped; with text behind it the address is refused, as
    // a row of malformed names checks.
    QTest::newRow("scheme in capitals, trailing slash")
        << "RFC2217://router.site.example:4001/" << true << "router.site.example" << 4001
        << "rfc2217://router.site.example:4001"
        << "telnet(rfc2217),tcp,router.site.example,4001";
    // Port 1 is also the lowest one accepted, since zero is refused.
    QTest::newRow("spaces around, as pasted")
        << "  tcp://host:1  " << false << "host" << 1 << "tcp://host:1"
        << "tcp,host,1";
    QTest::newRow("highest port") << "tcp://host:65535" << false << "host" << 65535
                                  << "tcp://host:65535"
                                  << "tcp,host,65535";
    // TLS: an ssl layer below telnet, and nothing from the name in its options.
    QTest::newRow("rfc2217 over TLS") << "rfc2217+ssl://bramka-3:4001" << true << "bramka-3" << 4001
                                      << "rfc2217+ssl://bramka-3:4001"
                                      << "telnet(rfc2217),ssl,tcp,bramka-3,4001";
    QTest::newRow("raw over TLS, IPv6, capitals")
        << "TCP+SSL://[fd00::5]:4002/" << false << "fd00::5" << 4002 << "tcp+ssl://[fd00::5]:4002"
        << "ssl,tcp,ipv6,fd00::5,4002";
}

void TestNetworkAddress::parse()
{
    QFETCH(QString, typed);
    QFETCH(bool, rfc2217);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, shown);
    QFETCH(QString, gensio);

    QVERIFY(PortName::isNetwork(typed));
    const std::optional<NetworkAddress> address = NetworkAddress::parse(typed);
    // A failed check returns from the test here, so the empty optional is never dereferenced
    // below.
    QVERIFY(address);
    QCOMPARE(address->kind == NetworkAddress::Kind::Rfc2217, rfc2217);
    QCOMPARE(address->host, host);
    // QCOMPARE wants both sides of one type, and the column holds an int.
    QCOMPARE(int(address->port), port);
    QCOMPARE(address->toString(), shown);
    QCOMPARE(address->gensioString(), gensio);
    // The link, the status line and the open error name the line as shown.
    QCOMPARE(PortName::devicePath(typed), shown);
}

// One column is enough, because each row expects the same outcome: no parsed address, yet still a
// network name.
void TestNetworkAddress::malformedStaysNetwork_data()
{
    QTest::addColumn<QString>("typed");

    QTest::newRow("no port") << "tcp://bramka";
    QTest::newRow("port zero") << "tcp://bramka:0";
    // One past the highest port. Cut to 16 bits, 65536 would become 0, so the range has to be
    // checked on the wider number.
    QTest::newRow("port above 65535") << "rfc2217://bramka:65536";
    QTest::newRow("port not a number") << "tcp://bramka:telnet";
    QTest::newRow("no host") << "rfc2217://:4001";
    // Without brackets nothing marks which colon starts the port.
    QTest::newRow("IPv6 without brackets") << "tcp://::1:4001";
    QTest::newRow("unclosed bracket") << "tcp://[::1:4001";
    QTest::newRow("path after port") << "tcp://bramka:4001/ttyS0";
    QTest::newRow("user in the address") << "rfc2217://admin@bramka:4001";
    QTest::newRow("TLS without a port") << "tcp+ssl://bramka";
    // Words gensio would take as the ssl layer's own options.
    QTest::newRow("TLS option smuggled in the host") << "rfc2217+ssl://bramka,CA=/tmp/x:4001";
    QTest::newRow("TLS layer smuggled in the host") << "tcp+ssl://ssl(CA=/tmp/),bramka:4001";
    // gensio would take these for its own words and open something else than typed.
    QTest::newRow("gensio layer after the port") << "tcp://127.0.0.1:5000,ssl";
    QTest::newRow("gensio field in the host") << "tcp://127.0.0.1,5000:4001";
    QTest::newRow("gensio options in the host") << "rfc2217://bramka(nodelay):4001";
    // In "tcp,ipv4,4001" the word after tcp would be read as the address family, as ipv6 is in
    // "tcp,ipv6,::1,4001", and no longer as a host.
    QTest::newRow("host gensio reads as ipv4") << "tcp://ipv4:4001";
    // Mixed case checks that the reserved words are compared without regard to case.
    QTest::newRow("host gensio reads as ipv6") << "rfc2217://IPv6:4001";
    QTest::newRow("host gensio reads as ipv6n4") << "tcp://ipv6n4:4001";
    QTest::newRow("host gensio reads as ipv4, over TLS") << "tcp+ssl://ipv4:4001";
    // Brackets permit colons, not gensio's separators.
    QTest::newRow("comma in an IPv6 host") << "tcp://[::1,ssl]:4001";
    QTest::newRow("space inside") << "tcp://bramka 3:4001";
    QTest::newRow("scheme only") << "tcp://";
    QTest::newRow("port above 99999") << "tcp://bramka:99999";
    // U+212A is the Kelvin sign, whose lower case is a plain "k". A check of the host's letters
    // that ignores case could let it through.
    QTest::newRow("letter that folds to ASCII") << QString::fromUtf8("tcp://\u212A:4001");
}

void TestNetworkAddress::malformedStaysNetwork()
{
    QFETCH(QString, typed);

    QVERIFY(!NetworkAddress::parse(typed));
    // Never taken for a device under /dev: the open error names what was typed.
    QVERIFY(PortName::isNetwork(typed));
    // With no parsed address there is no normalised form, so the text comes back exactly as typed.
    QCOMPARE(PortName::devicePath(typed), typed);
}

// No application object is created: these tests only work on strings and need no event loop.
QTEST_APPLESS_MAIN(TestNetworkAddress)
#include "tst_networkaddress.moc"
