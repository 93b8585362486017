// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "readings/readinglog.h"

#include <QDateTime>
#include <QTest>

#include <cmath>
#include <ctime>

// The readings over time without a window: numbers and gaps, decimation to the chart's
// width, and the CSV export.
class TestReadingLog : public QObject
{
    Q_OBJECT

private slots:
    void numbers_data();
    void numbers();
    void labelsAndKinds();
    void shortReadingLeavesGapsWithoutShifting();
    void segmentsBreakAtGaps();
    void flakySensorStaysWithinTheWidth();
    void decimationKeepsExtremesWithinTheWidth();
    void csvIsExact();
    void repeatedHourStaysDistinct();
    void timesNeverGoBack();
};

namespace {

InputReading::Outcome reading(std::initializer_list<const char *> texts)
{
    InputReading::Outcome outcome;
    int i = 0;
    for (const char *text : texts)
        outcome.cellTexts[std::size_t(i++)] = QString::fromUtf8(text);
    return outcome;
}

InputReading::Outcome vin(const char *text)
{
    InputReading::Outcome outcome;
    outcome.cellTexts[5] = QString::fromUtf8(text); // Vin
    return outcome;
}

} // namespace

void TestReadingLog::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value"); // NaN: a gap
    const double gap = qQNaN();
    QTest::newRow("integer") << "1215" << 1215.0;
    QTest::newRow("decimal point") << "21.5" << 21.5;
    QTest::newRow("negative") << "-3.5" << -3.5;
    QTest::newRow("blanks around") << " 7 " << 7.0;
    QTest::newRow("empty is a gap, not zero") << "" << gap;
    QTest::newRow("dashes") << "--" << gap;
    QTest::newRow("an error word") << "ERR" << gap;
    QTest::newRow("decimal comma is not a number") << "21,5" << gap;
    QTest::newRow("thousands separator is not a number") << "1,250" << gap;
    QTest::newRow("infinity is not a reading") << "inf" << gap;
    // Near the edges of a plain decimal: read as the locale reads them.
    QTest::newRow("a dash alone") << "-" << gap;
    QTest::newRow("a point alone") << "." << gap;
    QTest::newRow("two points") << "1.2.3" << gap;
    QTest::newRow("a dash inside") << "12-3" << gap;
    QTest::newRow("leading zeros") << "007" << 7.0;
    QTest::newRow("negative zero") << "-0" << 0.0;
    QTest::newRow("a point at the end") << "5." << 5.0;
    QTest::newRow("a point at the start") << ".5" << 0.5;
    QTest::newRow("an exponent") << "1e3" << 1000.0;
    QTest::newRow("too big for a float") << "1" + QString(50, '0') << gap;
    QTest::newRow("beyond a float's range is not a reading") << "4e38" << gap;
    QTest::newRow("the largest float is one") << "3.4e38" << 3.4e38;
}

void TestReadingLog::numbers()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    const float parsed = ReadingLog::number(text);
    if (std::isnan(value))
        QVERIFY2(std::isnan(parsed), qPrintable(QString::number(parsed)));
    else
        QCOMPARE(parsed, float(value));
}

void TestReadingLog::labelsAndKinds()
{
    QCOMPARE(ReadingLog::label(0), "Vin (ADC)");
    QCOMPARE(ReadingLog::label(5), "Vin");
    QCOMPARE(ReadingLog::label(12), "DS1");
    QCOMPARE(ReadingLog::label(20), "INP1D");
    QCOMPARE(ReadingLog::label(28), "OUT4");
    QVERIFY(!ReadingLog::isDigital(19));
    QVERIFY(ReadingLog::isDigital(20));
    QVERIFY(ReadingLog::isDigital(28));
}

void TestReadingLog::shortReadingLeavesGapsWithoutShifting()
{
    ReadingLog log;
    log.append(1000, reading({"1", "2", "3", "4", "5", "1215"}));
    QCOMPARE(log.value(0, 5), 1215.0f);
    QCOMPARE(log.text(0, 5), "1215");
    for (int series = 6; series < ReadingLog::SeriesCount; ++series) {
        QVERIFY(std::isnan(log.value(0, series)));
        QCOMPARE(log.text(0, series), QString());
    }
}

void TestReadingLog::segmentsBreakAtGaps()
{
    ReadingLog log;
    const char *texts[] = {"10", "11", "--", "13", "", "15", "16"};
    for (int i = 0; i < 7; ++i)
        log.append(1000 * (i + 1), vin(texts[i]));
    const QList<QList<QPointF>> segments = log.segments(5, 0, 10000, 1000);
    QCOMPARE(segments.size(), 3);
    QCOMPARE(segments[0], (QList<QPointF>{{1000, 10}, {2000, 11}}));
    QCOMPARE(segments[1], (QList<QPointF>{{4000, 13}}));
    QCOMPARE(segments[2], (QList<QPointF>{{6000, 15}, {7000, 16}}));
    // Other series of the same readings are untouched by Vin's gaps: all empty here.
    QVERIFY(log.segments(6, 0, 10000, 1000).isEmpty());
    // Only the range asked for.
    QCOMPARE(log.segments(5, 6000, 7000, 10), (QList<QList<QPointF>>{{{6000, 15}}}));
}

void TestReadingLog::flakySensorStaysWithinTheWidth()
{
    // A DHT that fails every other read, for a day: a number, a gap, a number, ...
    ReadingLog log;
    const int count = 86400;
    for (int i = 0; i < count; ++i)
        log.append(qint64(i) * 1000, vin(i % 2 ? "--" : "215"));
    const int width = 700;
    qsizetype points = 0;
    const QList<QList<QPointF>> whole = log.segments(5, 0, qint64(count) * 1000, width);
    for (const QList<QPointF> &segment : whole)
        points += segment.size();
    QVERIFY2(points <= 2 * width, qPrintable(QString::number(points)));
    QCOMPARE(whole.size(), 1); // the gaps are narrower than a pixel
    // Zoomed in until every reading has a pixel of its own, the gaps show, and the points
    // are still no more than the pixels.
    points = 0;
    const QList<QList<QPointF>> close = log.segments(5, 0, qint64(width) * 1000, width);
    for (const QList<QPointF> &segment : close)
        points += segment.size();
    QVERIFY(points <= width);
    QCOMPARE(close.size(), width / 2);
}

void TestReadingLog::decimationKeepsExtremesWithinTheWidth()
{
    ReadingLog log;
    const int count = 86400;
    for (int i = 0; i < count; ++i) {
        const QByteArray text = QByteArray::number(i == 50000 ? 9999 : i % 100);
        log.append(qint64(i) * 1000, vin(text.constData()));
    }
    const int width = 700;
    const QList<QList<QPointF>> segments = log.segments(5, 0, qint64(count) * 1000, width);
    QCOMPARE(segments.size(), 1);
    QVERIFY(segments[0].size() <= 2 * width);
    double high = 0;
    double low = 1e9;
    for (const QPointF &p : segments[0]) {
        high = std::max(high, p.y());
        low = std::min(low, p.y());
    }
    QCOMPARE(high, 9999.0); // a single spike survives
    QCOMPARE(low, 0.0);
    for (qsizetype i = 1; i < segments[0].size(); ++i)
        QVERIFY(segments[0][i].x() >= segments[0][i - 1].x());
}

void TestReadingLog::csvIsExact()
{
    ReadingLog log;
    const qint64 t = QDateTime(QDate(2026, 12, 16), QTime(10, 30, 1, 250)).toMSecsSinceEpoch();
    log.append(t, reading({"1215", "12.50", "a,b", "say \"hi\"", "", "Łódź"}));
    const QList<QByteArray> lines = log.csv().split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], "Czas,Vin (ADC),PT1000 (ADC),INP1A (ADC),INP2A (ADC),INP3A (ADC),Vin,PT100,"
                       "INP1A,INP2A,INP3A,DTH t,DTH w,DS1,DS2,DS3,DS4,DS5,DS6,DS7,DS8,INP1D,INP2D,"
                       "INP3D,INP4D,OUT0,OUT1,OUT2,OUT3,OUT4\r");
    const int offset = QDateTime::fromMSecsSinceEpoch(t).offsetFromUtc();
    const QByteArray zone = QStringLiteral("%1%2:%3")
                                .arg(offset < 0 ? '-' : '+')
                                .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                                .arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'))
                                .toLatin1();
    QCOMPARE(lines[1], "2026-12-16T10:30:01.250" + zone + ",1215,12.50,\"a,b\",\"say \"\"hi\"\"\",,"
                       "\xc5\x81\xc3\xb3\x64\xc5\xba,,,,,,,,,,,,,,,,,,,,,,,\r");
    QCOMPARE(lines[2], QByteArray());
}

void TestReadingLog::repeatedHourStaysDistinct()
{
    // The night summer time ends in Poland, 02:30 comes twice: an hour apart, the offset
    // tells them apart.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Warsaw");
    tzset();
    ReadingLog log;
    const qint64 first = QDateTime(QDate(2026, 10, 25), QTime(0, 30), Qt::UTC).toMSecsSinceEpoch();
    log.append(first, vin("1"));
    log.append(first + 3600 * 1000, vin("2"));
    const QByteArray a = log.csvRow(0);
    const QByteArray b = log.csvRow(1);
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
    QVERIFY2(a.startsWith("2026-10-25T02:30:00.000+02:00,"), a.constData());
    QVERIFY2(b.startsWith("2026-10-25T02:30:00.000+01:00,"), b.constData());
}

// The computer's clock set back an hour during a session: the readings after it go on from
// the last one, a second apart as they came, instead of all at the last one's time (an hour
// of readings on one instant, and a chart that stands still for that hour).
void TestReadingLog::timesNeverGoBack()
{
    ReadingLog log;
    const qint64 hour = 3600 * 1000;
    log.append(10 * hour, vin("1"));
    log.append(10 * hour + 1000, vin("2"));
    log.append(9 * hour + 2000, vin("3")); // the clock was set back an hour
    log.append(9 * hour + 3000, vin("4"));
    log.append(9 * hour + 4000, vin("5"));
    for (qsizetype i = 1; i < log.size(); ++i)
        QVERIFY(log.time(i) >= log.time(i - 1));
    // The jump itself took no more than the test's own run.
    QVERIFY(log.time(2) - log.time(1) < 60 * 1000);
    QCOMPARE(log.time(3) - log.time(2), 1000);
    QCOMPARE(log.time(4) - log.time(3), 1000);
    QCOMPARE(log.lowerBound(log.time(3)), 3);
    QCOMPARE(log.text(4, 5), "5");
    // A new session starts from its own clock again.
    log.clear();
    log.append(9 * hour, vin("6"));
    QCOMPARE(log.time(0), 9 * hour);
}

QTEST_GUILESS_MAIN(TestReadingLog)
#include "tst_readinglog.moc"
