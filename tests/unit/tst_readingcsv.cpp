// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "readings/readingcsv.h"
#include "readings/timewindow.h"
#include "readings/valuekind.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <sys/stat.h>

// The readings' CSV read back as written, the time window a chart shows, and the scale
// each kind of value gets.
class TestReadingCsv : public QObject
{
    Q_OBJECT

private slots:
    void writtenFileReadsBackExactly();
    void times_data();
    void times();
    void badRows_data();
    void badRows();
    void filesThatCannotBeRead();
    void timeWindowFitsThenScrolls();
    void scales_data();
    void scales();
};

namespace {

InputReading::Outcome reading(int base)
{
    InputReading::Outcome outcome;
    for (int i = 0; i < ReadingLog::SeriesCount; ++i)
        outcome.cellTexts[std::size_t(i)] = QString::number(base + i);
    return outcome;
}

} // namespace

// Every text as the controller sent it (quotes, commas, a line break, "--") and every time to
// the millisecond, the hour repeated when summer time ends included.
void TestReadingCsv::writtenFileReadsBackExactly()
{
    qputenv("TZ", "Europe/Warsaw");
    ReadingLog log;
    // 2026-10-25 02:30 local comes twice: 00:30 and 01:30 UTC.
    const qint64 first = QDateTime(QDate(2026, 10, 25), QTime(0, 30), Qt::UTC).toMSecsSinceEpoch();
    InputReading::Outcome odd = reading(100);
    odd.cellTexts[0] = QStringLiteral("a,\"b\"\r\nc");
    odd.cellTexts[5] = QStringLiteral("--");
    odd.cellTexts[6] = QString();
    log.append(first + 7, odd);
    log.append(first + 3600 * 1000 + 215, reading(200));
    QVERIFY(log.csvRow(0).left(29) != log.csvRow(1).left(29));

    const ReadingCsv::Result back = ReadingCsv::read(log.csv());
    QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
    QCOMPARE(back.badRows, 0);
    QCOMPARE(back.log.size(), 2);
    QCOMPARE(back.log.csv(), log.csv());
    for (qsizetype r = 0; r < 2; ++r) {
        QCOMPARE(back.log.time(r), log.time(r));
        for (int s = 0; s < ReadingLog::SeriesCount; ++s)
            QCOMPARE(back.log.text(r, s), log.text(r, s));
    }
    QVERIFY(qIsNaN(back.log.value(0, 5)));
    // Lines ended by LF alone (a file saved again by another program) read the same.
    QByteArray lf = log.csv();
    lf.replace("\r\n", "\n");
    QCOMPARE(ReadingCsv::read(lf).log.size(), 2);
}

void TestReadingCsv::times_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("msecs"); // -1: not a time
    QTest::newRow("winter, +01:00")
        << QByteArray("2026-12-16T14:03:07.215+01:00") << qint64(1797426187215);
    QTest::newRow("west of UTC") << QByteArray("2026-12-16T08:03:07.215-05:00")
                                 << qint64(1797426187215);
    QTest::newRow("leap day") << QByteArray("2028-02-29T00:00:00.000+00:00")
                              << qint64(1835395200000);
    QTest::newRow("no such day") << QByteArray("2026-02-30T00:00:00.000+00:00") << qint64(-1);
    QTest::newRow("hour 24") << QByteArray("2026-12-16T24:00:00.000+00:00") << qint64(-1);
    QTest::newRow("no milliseconds") << QByteArray("2026-12-16T14:03:07+01:00") << qint64(-1);
    QTest::newRow("letters") << QByteArray("2026-12-16T14:03:07.2x5+01:00") << qint64(-1);
    QTest::newRow("empty") << QByteArray() << qint64(-1);
}

void TestReadingCsv::times()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, msecs);
    qint64 parsed = -1;
    const bool ok = ReadingCsv::parseTime(text, &parsed);
    QCOMPARE(ok, msecs >= 0);
    if (ok)
        QCOMPARE(parsed, msecs);
}

void TestReadingCsv::badRows_data()
{
    QTest::addColumn<QByteArray>("rows"); // after the header
    QTest::addColumn<int>("good");
    QTest::addColumn<int>("bad");
    QTest::addColumn<int>("firstBadLine");
    QTest::addColumn<QString>("reason");
    ReadingLog log;
    log.append(1'700'000'000'000, reading(1));
    const QByteArray row = log.csvRow(0);
    QTest::newRow("a field short") << row + row.left(row.lastIndexOf(',')) + "\r\n" + row << 2 << 1
                                   << 3 << "29 pól zamiast 30";
    QTest::newRow("a field more") << row.chopped(2) + ",x\r\n" + row << 1 << 1 << 2
                                  << "31 pól zamiast 30";
    QTest::newRow("an unclosed quote eats no good rows") << row + row.left(30) + "\"abc\r\n"
                                                         << 1 << 1 << 3 << "cudzysłów";
    QTest::newRow("a quote inside a field")
        << row.left(30) + "a\"b" + row.mid(33) << 0 << 1 << 2 << "cudzysłów w środku pola";
    QTest::newRow("empty lines are nothing")
        << "\r\n" + row + "\r\n\r\n" + row << 2 << 0 << 0 << "";
    QTest::newRow("byte 30, which ends texts in the log") << row + row.left(30) +
                                                                 "a\x1e"
                                                                 "b" +
                                                                 row.mid(31) + row
                                                          << 2 << 1 << 3 << "bajt 30";
    QTest::newRow("NUL bytes") << QByteArray("\0\0\0\r\n", 5) + row << 1 << 1 << 2 << "pól";
    // A quote that is never closed spoils its own row only, not the rows after it.
    QTest::newRow("an unclosed quote in the middle eats no good rows")
        << row + row.left(30) + "\"abc\r\n" + row + row << 3 << 1 << 3 << "cudzysłów";
    QTest::newRow("an unclosed quote in a long file eats no good rows")
        << row + row.left(30) + "\"abc\r\n" + row.repeated(1000) << 1001 << 1 << 3 << "cudzysłów";
    // Lines ended by CR alone (a spreadsheet on an old Mac): a bad row is skipped to its own
    // end, not to the next LF, which never comes.
    QByteArray cr = row + row.left(30) + "a\"b" + row.mid(33) + row + row;
    cr.replace("\r\n", "\r");
    QTest::newRow("CR line ends after a bad row") << cr << 3 << 1 << 3 << "cudzysłów w środku";
    // append() keeps times in order, so each row is built from a log of its own.
    const auto rowAt = [](qint64 at) {
        ReadingLog one;
        one.append(1'700'000'000'000 + at, reading(1));
        return one.csvRow(0);
    };
    QTest::newRow("a time earlier than the row before")
        << rowAt(2000) + rowAt(1000) + rowAt(3000) << 2 << 1 << 3 << "wcześniejszy";
    QTest::newRow("equal times are two readings") << rowAt(2000) + rowAt(2000) << 2 << 0 << 0 << "";
}

void TestReadingCsv::badRows()
{
    QFETCH(QByteArray, rows);
    QFETCH(int, good);
    QFETCH(int, bad);
    QFETCH(int, firstBadLine);
    QFETCH(QString, reason);
    const ReadingCsv::Result result = ReadingCsv::read(ReadingLog::csvHeader() + rows);
    QVERIFY(result.error.isEmpty());
    QCOMPARE(result.log.size(), qsizetype(good));
    QCOMPARE(result.badRows, qsizetype(bad));
    QCOMPARE(result.firstBadLine, qsizetype(firstBadLine));
    QVERIFY2(result.firstBadReason.contains(reason), qPrintable(result.firstBadReason));
}

// A file gone, or too big to be a log of readings (refused before a byte of it is read); a
// folder, a named pipe and a device, which are no files to read: refused at once, without
// waiting for a writer that never comes (the pipe) or reading without end (a device).
void TestReadingCsv::filesThatCannotBeRead()
{
    QTemporaryDir dir;
    const ReadingCsv::Result gone = ReadingCsv::readFile(dir.filePath("nie-ma.csv"));
    QVERIFY(!gone.error.isEmpty());
    QVERIFY(gone.log.isEmpty());

    const ReadingCsv::Result folder = ReadingCsv::readFile(dir.path());
    QVERIFY2(folder.error.contains("folder"), qPrintable(folder.error));
    const QString pipe = dir.filePath("potok.csv");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const ReadingCsv::Result fromPipe = ReadingCsv::readFile(pipe);
    QVERIFY2(fromPipe.error.contains("nie jest zwykłym plikiem"), qPrintable(fromPipe.error));
    const ReadingCsv::Result device = ReadingCsv::readFile("/dev/null");
    QVERIFY2(device.error.contains("nie jest zwykłym plikiem"), qPrintable(device.error));

    QFile huge(dir.filePath("duzy.csv"));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    QVERIFY(huge.resize(ReadingCsv::MaxFileBytes + 1)); // a hole: no disk used
    huge.close();
    const ReadingCsv::Result big = ReadingCsv::readFile(huge.fileName());
    QVERIFY2(big.error.contains("512 MB"), qPrintable(big.error));
    QVERIFY(big.log.isEmpty());
}

void TestReadingCsv::timeWindowFitsThenScrolls()
{
    const qint64 start = 1'700'000'000'000;
    TimeWindow window;
    // Ten seconds in: a minute from the first reading.
    window.update(start, start + 10'000);
    QCOMPARE(window.from(), start);
    QCOMPARE(window.to(), start + 60'000);
    // Five minutes in: from the first reading to the newest.
    window.update(start, start + 300'000);
    QCOMPARE(window.from(), start);
    QCOMPARE(window.to(), start + 300'001);
    // Past the span: the newest ten minutes.
    window.update(start, start + 900'000);
    QCOMPARE(window.to(), start + 900'001);
    QCOMPARE(window.to() - window.from(), TimeWindow::DefaultSpanMs);
    // A zoom stops the following; new readings leave the window where it is.
    window.zoom(0.5, window.to());
    QVERIFY(!window.isFollowing());
    QCOMPARE(window.to(), start + 900'001);
    QCOMPARE(window.to() - window.from(), TimeWindow::DefaultSpanMs / 2);
    window.update(start, start + 960'000);
    QCOMPARE(window.to(), start + 900'001);
    // Following again keeps the zoomed span.
    window.setFollowing(true);
    window.update(start, start + 960'000);
    QCOMPARE(window.to(), start + 960'001);
    QCOMPARE(window.to() - window.from(), TimeWindow::DefaultSpanMs / 2);
    window.showAll(start, start + 960'000);
    QCOMPARE(window.from(), start);
    QVERIFY(!window.isFollowing());
    // Zoomed out again and again (a wheel spun on), the window widens up to a year and stays
    // there, with times a chart can show; never narrower all of a sudden.
    for (int i = 0; i < 200; ++i) {
        const qint64 before = window.to() - window.from();
        window.zoom(1.25, window.to());
        QVERIFY2(window.to() - window.from() >= before, qPrintable(QString::number(i)));
    }
    QCOMPARE(window.to() - window.from(), TimeWindow::LongestSpanMs);
    QVERIFY(QDateTime::fromMSecsSinceEpoch(window.from()).isValid());
    // Zoomed in, it stops at five seconds.
    for (int i = 0; i < 200; ++i)
        window.zoom(0.5, window.to());
    QCOMPARE(window.to() - window.from(), TimeWindow::ShortestSpanMs);
}

void TestReadingCsv::scales_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::newRow("temperatures") << 20.0 << 26.0;
    QTest::newRow("supply voltage") << 1190.0 << 1230.0;
    QTest::newRow("a flat temperature") << 21.5 << 21.5;
    QTest::newRow("a flat supply voltage") << 1200.0 << 1200.0;
    QTest::newRow("a flat zero") << 0.0 << 0.0;
    QTest::newRow("below zero") << -12.5 << -3.0;
}

// Every value inside, a margin above and below, and the values filling most of the height.
void TestReadingCsv::scales()
{
    QFETCH(double, low);
    QFETCH(double, high);
    const auto [bottom, top] = ValueKinds::scale(low, high);
    QVERIFY(bottom < low && top > high);
    if (high > low)
        QVERIFY2((high - low) / (top - bottom) > 0.7,
                 qPrintable(QStringLiteral("%1..%2").arg(bottom).arg(top)));
    else
        QVERIFY(std::abs((bottom + top) / 2 - low) < (top - bottom) * 0.1);
    // A little more or less leaves the scale as it is.
    const auto [bottom2, top2] = ValueKinds::scale(low + (high - low) * 0.001, high);
    QCOMPARE(bottom2, bottom);
    QCOMPARE(top2, top);
    for (int most : {3, 5, 10}) {
        const double interval = ValueKinds::tickInterval(bottom, top, most);
        QVERIFY((top - bottom) / interval <= most);
        QVERIFY((top - bottom) / interval > most / 2.5 - 1); // the next round number down
        const double mantissa = interval / std::pow(10.0, std::floor(std::log10(interval)));
        QVERIFY(qFuzzyCompare(mantissa, 1) || qFuzzyCompare(mantissa, 2) ||
                qFuzzyCompare(mantissa, 5));
    }
}

QTEST_MAIN(TestReadingCsv)
#include "tst_readingcsv.moc"
