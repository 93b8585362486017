// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "link/portname.h"

#include <QTest>

// The names a person types into the port box and the device each one opens.
class TestPortName : public QObject
{
    Q_OBJECT

private slots:
    void devicePath_data();
    void devicePath();
};

// Each row becomes one run of devicePath(), and its label names the case in the test output.
void TestPortName::devicePath_data()
{
    QTest::addColumn<QString>("portName");
    QTest::addColumn<QString>("path");

    // The device number is one less than the typed one: COM1 gives ttyS0 and COM3 gives ttyS2.
    QTest::newRow("COM1 is the first serial port") << "COM1"
                                                   << "/dev/ttyS0";
    QTest::newRow("COM3") << "COM3"
                          << "/dev/ttyS2";
    // This row and the next hold both sides of the upper limit: COM20 gives ttyS19, while COM21
    // only gets /dev/ in front.
    QTest::newRow("COM20 is the last mapped") << "COM20"
                                              << "/dev/ttyS19";
    QTest::newRow("COM21 used as typed") << "COM21"
                                         << "/dev/COM21";
    QTest::newRow("COM0 used as typed") << "COM0"
                                        << "/dev/COM0";
    // COM03 must not be read as the number 3, which would give ttyS2.
    QTest::newRow("leading zero used as typed") << "COM03"
                                                << "/dev/COM03";
    QTest::newRow("lower case is a COM name too") << "com3"
                                                  << "/dev/ttyS2";
    QTest::newRow("mixed case") << "Com20"
                                << "/dev/ttyS19";
    // A path that already starts with /dev/ must not get it a second time.
    QTest::newRow("full path") << "/dev/pts/3"
                               << "/dev/pts/3";
    QTest::newRow("bare device name") << "ttyUSB0"
                                      << "/dev/ttyUSB0";
}

void TestPortName::devicePath()
{
    QFETCH(QString, portName);
    QFETCH(QString, path);
    QCOMPARE(PortName::devicePath(portName), path);
    // The message names the resolved device: for COM1 it ends in /dev/ttyS0.
    QCOMPARE(PortName::openErrorText(path), "Could not open device " + path);
}

QTEST_GUILESS_MAIN(TestPortName)
#include "tst_portname.moc"
