// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "replies/settings.h"

#include <QTest>

// Checks the field table against a written-out list, and then the storage behind it: values are
// cut to each field's capacity in bytes, a new value fully replaces the old one, and fields leave
// each other alone.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void fieldsInDumpOrder();
    void emptyBeforeFirstDump();
    void truncatingAssignment_data();
    void truncatingAssignment();
    void fieldsDoNotOverlap();
    void textIsUtf8();
};

void TestSettings::fieldsInDumpOrder()
{
    QStringList fields;
    // Flattens the table to "name:capacity" words, so a single comparison catches a changed name,
    // size or order.
    for (const SettingsFieldInfo &f : SettingsFields)
        fields.append(QStringLiteral("%1:%2").arg(QLatin1String(f.name)).arg(f.capacity));
    // The position in this list is the number of the dump item that fills the field: VERSION takes
    // item 0, TIME item 3, GPRSAPN item 19 and HTTPURL item 41. Moving an entry would send items
    // to the wrong fields.
    const QString expected = QStringLiteral(
        "VERSION:100 CODE:4 PIN:4 TIME:10 REMOUNTS:1 ACNUMBER:1 NAME:32 CALL_FUNCTION:100 "
        "MONITOR_ONOFF:10 CONFIRM:100 ACDPRINT:100 INP4CON:100 INPD1D_UPDOWN:100 "
        "INPD2D_UPDOWN:100 INPD3D_UPDOWN:100 INPD4D_UPDOWN:100 VIN_MONITOR:100 VIN_COMPARE:100 "
        "VINHIS:3 GPRSAPN:30 HTTPAUTOSEND:100 HTTPVER:100 DEBUGMODEM:100 INPD1DES_H:100 "
        "INPD1DES_L:100 INPD2DES_H:100 INPD2DES_L:100 INPD3DES_H:100 INPD3DES_L:100 "
        "INPD4DES_H:100 INPD4DES_L:100 VIN_UP:100 VIN_DOWN:100 PT100DES_UP:100 "
        "PT100DES_DOWN:100 INP1ADES_UP:100 INP1ADES_DOWN:100 INP2ADES_UP:100 "
        "INP2ADES_DOWN:100 INP3ADES_UP:100 INP3ADES_DOWN:100 HTTPURL:200");
    QCOMPARE(fields.join(u' '), expected);
    QCOMPARE(Settings::name(SettingsField::GPRSAPN), "GPRSAPN");
    QCOMPARE(Settings::capacity(SettingsField::HTTPURL), 200);
}

void TestSettings::emptyBeforeFirstDump()
{
    const Settings settings;
    for (int i = 0; i < SettingsFieldCount; ++i) {
        const auto field = static_cast<SettingsField>(i);
        // The field's name is the failure message, since the loop index alone would not tell which
        // field it was.
        QVERIFY2(settings.view(field).isEmpty(), Settings::name(field));
        QVERIFY(settings.text(field).isEmpty());
    }
}

void TestSettings::truncatingAssignment_data()
{
    QTest::addColumn<SettingsField>("field");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("stored");

    const QByteArray hundred(100, 'v');
    QTest::newRow("101 bytes into VERSION keep 100")
        << SettingsField::VERSION << hundred + 'x' << hundred;
    // The limit is inclusive: 200 bytes fit into a capacity of 200, with none given up for a
    // terminator.
    QTest::newRow("exactly the capacity is kept whole")
        << SettingsField::HTTPURL << QByteArray(200, 'u') << QByteArray(200, 'u');
    QTest::newRow("5 bytes into PIN keep 4")
        << SettingsField::PIN << QByteArray("12345") << QByteArray("1234");
    QTest::newRow("two-digit count keeps its first digit")
        << SettingsField::ACNUMBER << QByteArray("12") << QByteArray("1");
    // "ł" is two bytes: the cut counts bytes and may split the character.
    QTest::newRow("capacity counts bytes, not letters")
        << SettingsField::NAME << QByteArray(31, 'n') + "\xc5\x82" << QByteArray(31, 'n') + "\xc5";
    // The octal escape ends after three digits, so the literal is '1', NUL, '2'. The length is
    // passed because the value would otherwise end at the NUL.
    QTest::newRow("NUL bytes are ordinary bytes")
        << SettingsField::CODE << QByteArray("1\0002", 3) << QByteArray("1\0002", 3);
    QTest::newRow("empty source empties the field")
        << SettingsField::TIME << QByteArray() << QByteArray();
    QTest::newRow("a megabyte into VINHIS keeps 3")
        << SettingsField::VINHIS << QByteArray(1 << 20, '7') << QByteArray("777");
}

void TestSettings::truncatingAssignment()
{
    QFETCH(SettingsField, field);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, stored);

    Settings settings;
    // Puts an older value in place first, so that a shorter or empty one has to clear what was
    // there, not just overwrite its beginning.
    settings.assign(field, "previous, longer value");
    settings.assign(field, value);
    QCOMPARE(settings.bytes(field), stored);
}

// The fields share one block: a full or overlong value must not reach its neighbours.
void TestSettings::fieldsDoNotOverlap()
{
    Settings settings;
    for (int i = 0; i < SettingsFieldCount; ++i) {
        const auto field = static_cast<SettingsField>(i);
        // Every field gets its own letter and five bytes more than it can hold, so a foreign byte
        // can be told from the field's own.
        settings.assign(field, QByteArray(Settings::capacity(field) + 5, char('A' + i)));
    }
    // Shortens one field while its neighbours are full. It must read back as "5", without the old
    // 'D's behind it, and the others must keep their letters.
    settings.assign(SettingsField::TIME, "5");
    for (int i = 0; i < SettingsFieldCount; ++i) {
        const auto field = static_cast<SettingsField>(i);
        const QByteArray expected = field == SettingsField::TIME
                                        ? QByteArray("5")
                                        : QByteArray(Settings::capacity(field), char('A' + i));
        QCOMPARE(settings.bytes(field), expected);
    }
}

void TestSettings::textIsUtf8()
{
    Settings settings;
    // The text takes 19 bytes for 16 characters, within the 32 bytes of NAME, so no character is
    // cut and the decoded text must match exactly.
    settings.assign(SettingsField::NAME, "Kocioł – piwnica");
    QCOMPARE(settings.text(SettingsField::NAME), QStringLiteral("Kocioł – piwnica"));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
