// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "protocol/command.h"
#include "protocol/quickcommands.h"

#include <QSet>
#include <QTest>

// Checks how command text becomes the bytes sent to the controller, and that the table of quick
// commands is consistent. Qt Test runs framing() once for each row of framing_data(), comparing a
// built line, ended by CR LF, with a typed one, ended by CR alone. The table check is a single
// pass that gathers names, cells and commands first and compares them afterwards; it shares no
// state with the framing rows.
class TestProtocol : public QObject
{
    Q_OBJECT

private slots:
    void framing_data();
    void framing();
    void quickCommandTable();
};

void TestProtocol::framing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("typed");

    QTest::newRow("plain") << "setread" << QByteArray("setread\r\n") << QByteArray("setread\r");
    // Empty text still yields a line end, so the result is never an empty array.
    QTest::newRow("empty") << "" << QByteArray("\r\n") << QByteArray("\r");
    QTest::newRow("blanks kept") << " a b " << QByteArray(" a b \r\n") << QByteArray(" a b \r");
    // The letter d is written as \x64 because a hex escape takes in every hex digit after it:
    // \xb3d would be read as one escape.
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
        // Row and column fold into one number, so row 2, column 3 is 23. This stays unique only
        // while columns are below 10, which the next check ensures.
        cells.insert(c.row * 10 + c.column);
        QVERIFY2(c.row >= 1 && c.row <= 8 && c.column >= 1 && c.column <= 7, c.name);
        QVERIFY2(!c.hintText().isEmpty(), c.name);
        commandOf.insert(QLatin1String(c.name), QLatin1String(c.command));
    }
    // A repeated name collapses in the set: 37 entries with one repeat would give 36.
    QCOMPARE(names.size(), 37);
    QCOMPARE(cells.size(), 37);
    QCOMPARE(commandOf.value("adcprint0"), "adcprint=0");
    QCOMPARE(commandOf.value("signal"), "signal");
    QCOMPARE(commandOf.value("ptread"), "ptread?");
    QCOMPARE(commandOf.value("httpurl"), "httpurl?");
    QCOMPARE(commandOf.value("settingsreset"), "settingsseret");
}

QTEST_GUILESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
