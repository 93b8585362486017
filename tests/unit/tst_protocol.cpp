#include "link/portname.h"
#include "protocol/command.h"
#include "protocol/quickcommands.h"

#include <QSet>
#include <QTest>

class TestProtocol : public QObject
{
    Q_OBJECT

private slots:
    void framing_data();
    void framing();
    void quickCommandTable();
    void devicePath_data();
    void devicePath();
};

void TestProtocol::framing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("typed");

    QTest::newRow("plain") << "setread" << QByteArray("setread\r\n") << QByteArray("setread\r");
    QTest::newRow("empty") << "" << QByteArray("\r\n") << QByteArray("\r");
    QTest::newRow("blanks kept") << " a b " << QByteArray(" a b \r\n") << QByteArray(" a b \r");
    QTest::newRow("polish letters as utf-8")
        << QString::fromUtf8("name=Łódź") << QByteArray("name=\xc5\x81\xc3\xb3\x64\xc5\xba\r\n")
        << QByteArray("name=\xc5\x81\xc3\xb3\x64\xc5\xba\r");
    QTest::newRow("quotes unescaped")
        << "gprsapn=\"a\",\"\"" << QByteArray("gprsapn=\"a\",\"\"\r\n")
        << QByteArray("gprsapn=\"a\",\"\"\r");
}

void TestProtocol::framing()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, typed);
    QCOMPARE(Command::line(text), built);
    QCOMPARE(Command::typedLine(text), typed);
}

// The grid has one button per cell, the names are unique, and the odd command texts the
// controller expects are kept.
void TestProtocol::quickCommandTable()
{
    QSet<QString> names;
    QSet<int> cells;
    QHash<QString, QString> commandOf;
    for (const QuickCommand &c : quickCommands()) {
        names.insert(QLatin1String(c.name));
        cells.insert(c.row * 10 + c.column);
        QVERIFY2(c.row >= 1 && c.row <= 8 && c.column >= 1 && c.column <= 7, c.name);
        QVERIFY2(!c.hintText().isEmpty(), c.name);
        commandOf.insert(QLatin1String(c.name), QLatin1String(c.command));
    }
    QCOMPARE(names.size(), 37);
    QCOMPARE(cells.size(), 37);
    QCOMPARE(commandOf.value("adcprint0"), "adcprint=0");
    QCOMPARE(commandOf.value("signal"), "signal");
    QCOMPARE(commandOf.value("ptread"), "ptread?");
    QCOMPARE(commandOf.value("httpurl"), "httpurl?");
    QCOMPARE(commandOf.value("settingsreset"), "settingsseret");
}

void TestProtocol::devicePath_data()
{
    QTest::addColumn<QString>("portName");
    QTest::addColumn<QString>("path");

    QTest::newRow("COM1 is the first serial port") << "COM1"
                                                   << "/dev/ttyS0";
    QTest::newRow("COM3") << "COM3"
                          << "/dev/ttyS2";
    QTest::newRow("COM20 is the last mapped") << "COM20"
                                              << "/dev/ttyS19";
    QTest::newRow("COM21 used as typed") << "COM21"
                                         << "/dev/COM21";
    QTest::newRow("COM0 used as typed") << "COM0"
                                        << "/dev/COM0";
    QTest::newRow("leading zero used as typed") << "COM03"
                                                << "/dev/COM03";
    QTest::newRow("lower case is a COM name too") << "com3"
                                                  << "/dev/ttyS2";
    QTest::newRow("mixed case") << "Com20"
                                << "/dev/ttyS19";
    QTest::newRow("full path") << "/dev/pts/3"
                               << "/dev/pts/3";
    QTest::newRow("bare device name") << "ttyUSB0"
                                      << "/dev/ttyUSB0";
}

void TestProtocol::devicePath()
{
    QFETCH(QString, portName);
    QFETCH(QString, path);
    QCOMPARE(PortName::devicePath(portName), path);
    QCOMPARE(PortName::openErrorText(path), "Could not open device " + path);
}

QTEST_GUILESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
