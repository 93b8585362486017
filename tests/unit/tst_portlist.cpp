// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "eventbarrier.h"
#include "link/devicemonitor.h"
#include "link/linksettings.h"
#include "link/portlist.h"
#include "link/reconnectwatch.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

PortInfo usb(const QString &name, const QString &serial)
{
    return {name,   "/dev/" + name, QStringLiteral("FT232R USB UART"), QStringLiteral("FTDI"),
            serial, QString()};
}

bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

// The devices of this machine as the tool sees them: what an item's tool tip says, the stable
// link found for a device, a lost device known again when it comes back, the list's changes,
// and what is remembered between runs.
class TestPortList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void toolTipSaysWhatItIs_data();
    void toolTipSaysWhatItIs();
    void stableLinkAndPathThroughLinks();
    void lostDeviceKnownAgain_data();
    void lostDeviceKnownAgain();
    void onlyTheAdapterThatWentAway_data();
    void onlyTheAdapterThatWentAway();
    void unlistedNodeAtTheLostPathIsWaitedFor();
    void stoppedWatchLooksNoMore();
    void monitorTellsOnlyChanges();
    void settingsRemembered();
};

void TestPortList::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestPortList::toolTipSaysWhatItIs_data()
{
    QTest::addColumn<PortInfo>("port");
    QTest::addColumn<QString>("toolTip");

    PortInfo adapter = usb("ttyUSB0", "A10KZP3X");
    adapter.stableLink = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZP3X-if00-port0";
    QTest::newRow("USB adapter with all it tells")
        << adapter
        << "/dev/ttyUSB0\nOpis: FT232R USB UART\nProducent: FTDI\nNumer seryjny: A10KZP3X\n"
           "Stała nazwa: /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZP3X-if00-port0";
    QTest::newRow("built-in port, also a COM name")
        << PortInfo{"ttyS2", "/dev/ttyS2", {}, {}, {}, {}} << "/dev/ttyS2\nTo samo co COM3";
    QTest::newRow("built-in port past COM20")
        << PortInfo{"ttyS20", "/dev/ttyS20", {}, {}, {}, {}} << "/dev/ttyS20";
    QTest::newRow("modem without a serial number")
        << PortInfo{"ttyACM0", "/dev/ttyACM0", "Quellnode", {}, {}, {}}
        << "/dev/ttyACM0\nOpis: Quellnode";
}

void TestPortList::toolTipSaysWhatItIs()
{
    QFETCH(PortInfo, port);
    QFETCH(QString, toolTip);
    QCOMPARE(PortList::toolTip(port), toolTip);
}

// udev's by-id folder holds links to the nodes; the one pointing at a device is its stable
// name, and a device opened through a link is the one listed under its real path.
void TestPortList::stableLinkAndPathThroughLinks()
{
    QTemporaryDir dir;
    const QString node = dir.filePath("ttyUSB0");
    const QString other = dir.filePath("ttyUSB1");
    QVERIFY(touch(node) && touch(other));
    QVERIFY(QDir().mkpath(dir.filePath("by-id")));
    const QString link = dir.filePath("by-id/usb-FTDI_FT232R_A10KZP3X-if00-port0");
    QVERIFY(QFile::link("../ttyUSB0", link));
    QVERIFY(QFile::link("../ttyUSB9", dir.filePath("by-id/usb-gone-if00-port0")));

    QCOMPARE(PortList::stableLink(node, dir.filePath("by-id")), link);
    QCOMPARE(PortList::stableLink(other, dir.filePath("by-id")), QString());
    QCOMPARE(PortList::stableLink(node, dir.filePath("no-such-folder")), QString());

    const QList<PortInfo> ports{PortInfo{"ttyUSB1", other, {}, {}, "B", {}},
                                PortInfo{"ttyUSB0", node, {}, {}, "A", {}}};
    const std::optional<PortInfo> found = PortList::findByPath(ports, link);
    QVERIFY(found);
    QCOMPARE(found->serialNumber, "A");
    QVERIFY(!PortList::findByPath(ports, dir.filePath("ttyUSB9")));
}

void TestPortList::lostDeviceKnownAgain_data()
{
    QTest::addColumn<QString>("serial");      // of the lost device
    QTest::addColumn<QStringList>("plugged"); // names listed after the loss, serial "S<name>"
    QTest::addColumn<QString>("node");        // the lost node: "stays", "gone", "back", "replaced"
    QTest::addColumn<QString>("expected");    // the name it is back under; empty: not back

    QTest::newRow("node gone, then back") << QString() << QStringList{} << "back"
                                          << "lost";
    QTest::newRow("node replaced between two looks") << QString() << QStringList{} << "replaced"
                                                     << "lost";
    QTest::newRow("node never came back") << QString() << QStringList{} << "gone" << QString();
    QTest::newRow("node that failed still there")
        << QString() << QStringList{} << "stays" << QString();
    QTest::newRow("its serial number under a new name")
        << "SttyUSB1" << QStringList{"ttyUSB1"} << "gone"
        << "ttyUSB1";
    QTest::newRow("another adapter is not it")
        << "SttyUSB7" << QStringList{"ttyUSB1"} << "gone" << QString();
    QTest::newRow("another adapter while its node comes back")
        << "SttyUSB7" << QStringList{"ttyUSB1"} << "back"
        << "lost";
}

// The lost node is still there when the watch starts (it is the one that failed); then it
// goes or stays, adapters are plugged, and the node may come back.
void TestPortList::lostDeviceKnownAgain()
{
    QFETCH(QString, serial);
    QFETCH(QStringList, plugged);
    QFETCH(QString, node);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    const QString lost = dir.filePath("lost");
    QVERIFY(touch(lost));
    QList<PortInfo> ports;
    ReconnectWatch watch([&ports] { return ports; });
    QSignalSpy back(&watch, &ReconnectWatch::deviceBack);
    PortInfo adapter;
    adapter.serialNumber = serial;
    watch.watch(lost, adapter);
    QVERIFY(watch.isWatching());
    watch.check();
    QCOMPARE(back.size(), 0);

    if (node == "replaced") {
        QVERIFY(QFile::remove(lost));
        QVERIFY(touch(lost));
    } else if (node != "stays") {
        QVERIFY(QFile::remove(lost));
        watch.check();
        QCOMPARE(back.size(), 0);
    }
    for (const QString &name : plugged)
        ports.append(PortInfo{name, dir.filePath(name), {}, {}, "S" + name, {}});
    if (node == "back") {
        QVERIFY(touch(lost));
        // The system lists an adapter's node once it is back.
        if (!serial.isEmpty())
            ports.append(PortInfo{"lost", lost, {}, {}, serial, {}});
    }
    watch.check();
    if (expected.isEmpty()) {
        QCOMPARE(back.size(), 0);
        // Nor at the watch's own looks.
        QVERIFY(EventBarrier::timerTicked(
            watch.findChild<QTimer *>(QStringLiteral("ReconnectWatchLook")), 2));
        QCOMPARE(back.size(), 0);
        return;
    }
    QCOMPARE(back.size(), 1);
    QCOMPARE(back.first().first().toString(), dir.filePath(expected));
    // Told again at each look until the owner has it open and stops the watch.
    QVERIFY(back.wait(3000));
    QCOMPARE(back.last().first().toString(), dir.filePath(expected));
}

void TestPortList::onlyTheAdapterThatWentAway_data()
{
    // Adapters as "name serial vendor:product"; the lost one is at "lost".
    QTest::addColumn<QString>("lost");
    QTest::addColumn<QStringList>("atLoss"); // plugged in when the loss happened
    QTest::addColumn<QStringList>("after");  // listed at the next look
    QTest::addColumn<QString>("expected");   // the name it is back under; empty: not back

    const QString lost = "lost A1 0403:6001";
    QTest::newRow("back under a new name") << lost << QStringList() << QStringList{"ttyUSB1 A1 0403:6001"}
                                           << "ttyUSB1";
    QTest::newRow("a twin with the same serial number was already plugged in")
        << lost << QStringList{"ttyUSB1 A1 0403:6001"} << QStringList{"ttyUSB1 A1 0403:6001"}
        << QString();
    QTest::newRow("two share a serial number: the new one is taken, the old twin is not")
        << lost << QStringList{"ttyUSB1 A1 0403:6001"}
        << QStringList{"ttyUSB1 A1 0403:6001", "ttyUSB2 A1 0403:6001"} << "ttyUSB2";
    QTest::newRow("the twin unplugged and plugged in again could be it")
        << lost << QStringList{"ttyUSB1 A1 0403:6001"} << QStringList{"ttyUSB3 A1 0403:6001"}
        << "ttyUSB3";
    QTest::newRow("the same serial number from another maker")
        << lost << QStringList() << QStringList{"ttyUSB1 A1 10c4:ea60"} << QString();
    QTest::newRow("the same serial number, another product")
        << lost << QStringList() << QStringList{"ttyUSB1 A1 0403:6015"} << QString();
    QTest::newRow("another adapter appears at the lost path")
        << lost << QStringList() << QStringList{"lost B7 0403:6001"} << QString();
    QTest::newRow("the lost adapter at its own path") << lost << QStringList()
                                                      << QStringList{"lost A1 0403:6001"} << "lost";
}

void TestPortList::onlyTheAdapterThatWentAway()
{
    QFETCH(QString, lost);
    QFETCH(QStringList, atLoss);
    QFETCH(QStringList, after);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    const auto adapter = [&dir](const QString &text) {
        const QStringList parts = text.split(' ');
        PortInfo port;
        port.name = parts[0];
        port.path = dir.filePath(parts[0]);
        port.serialNumber = parts[1];
        port.hasIds = true;
        port.vendorId = quint16(parts[2].section(':', 0, 0).toUInt(nullptr, 16));
        port.productId = quint16(parts[2].section(':', 1, 1).toUInt(nullptr, 16));
        return port;
    };
    const PortInfo lostAdapter = adapter(lost);
    QList<PortInfo> ports;
    for (const QString &text : atLoss) {
        ports.append(adapter(text));
        QVERIFY(touch(ports.last().path));
    }
    ReconnectWatch watch([&ports] { return ports; });
    QSignalSpy back(&watch, &ReconnectWatch::deviceBack);
    // The lost node is gone when the watch starts.
    watch.watch(lostAdapter.path, lostAdapter);
    watch.check();
    QCOMPARE(back.size(), 0);

    // Then the list is as `after` says; an adapter in both stayed plugged in all along.
    ports.clear();
    for (const QString &text : after) {
        ports.append(adapter(text));
        QVERIFY(touch(ports.last().path));
    }
    watch.check();
    if (expected.isEmpty()) {
        QCOMPARE(back.size(), 0);
        return;
    }
    QCOMPARE(back.size(), 1);
    QCOMPARE(back.first().first().toString(), dir.filePath(expected));
}

void TestPortList::unlistedNodeAtTheLostPathIsWaitedFor()
{
    QTemporaryDir dir;
    PortInfo adapter;
    adapter.name = "ttyUSB0";
    adapter.path = dir.filePath("ttyUSB0");
    adapter.serialNumber = "A1";
    QList<PortInfo> ports;
    ReconnectWatch watch([&ports] { return ports; });
    QSignalSpy back(&watch, &ReconnectWatch::deviceBack);
    watch.watch(adapter.path, adapter);
    // A node at the lost name that the system does not list yet could be any adapter.
    QVERIFY(touch(adapter.path));
    watch.check();
    QCOMPARE(back.size(), 0);
    ports.append(adapter);
    watch.check();
    QCOMPARE(back.size(), 1);
    QCOMPARE(back.first().first().toString(), adapter.path);
}

void TestPortList::stoppedWatchLooksNoMore()
{
    QTemporaryDir dir;
    const QString lost = dir.filePath("lost");
    ReconnectWatch watch([] { return QList<PortInfo>{}; });
    QSignalSpy back(&watch, &ReconnectWatch::deviceBack);
    watch.watch(lost, PortInfo());
    watch.check();
    watch.stop();
    QVERIFY(touch(lost));
    watch.check();
    QVERIFY(!watch.isWatching());
    QVERIFY(EventBarrier::queuedCallsRan());
    QCOMPARE(back.size(), 0);
}

void TestPortList::monitorTellsOnlyChanges()
{
    QList<PortInfo> ports{usb("ttyUSB0", "A")};
    DeviceMonitor monitor([&ports] { return ports; });
    QSignalSpy changed(&monitor, &DeviceMonitor::portsChanged);
    QCOMPARE(monitor.ports(), ports);
    monitor.check();
    QCOMPARE(changed.size(), 0);
    ports.append(usb("ttyACM0", "B"));
    monitor.check();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().value<QList<PortInfo>>(), ports);
    QCOMPARE(monitor.ports(), ports);
    ports[1].description = "renamed by udev";
    monitor.check();
    QCOMPARE(changed.size(), 2);
    monitor.check();
    QCOMPARE(changed.size(), 2);
}

void TestPortList::settingsRemembered()
{
    QVERIFY2(LinkSettings::fileName().contains("qttest"), qPrintable(LinkSettings::fileName()));
    QFile::remove(LinkSettings::fileName());
    QCOMPARE(LinkSettings::lastPort(), QString());
    QVERIFY(LinkSettings::autoReconnect());
    LinkSettings::setLastPort("ttyUSB0");
    LinkSettings::setAutoReconnect(false);
    QCOMPARE(LinkSettings::lastPort(), "ttyUSB0");
    QVERIFY(!LinkSettings::autoReconnect());
    LinkSettings::setAutoReconnect(true);
    QVERIFY(LinkSettings::autoReconnect());
}

QTEST_GUILESS_MAIN(TestPortList)
#include "tst_portlist.moc"
