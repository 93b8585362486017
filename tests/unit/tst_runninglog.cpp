// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "link/runninglog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Reads the file afresh on each call. A file that cannot be opened gives a marker text instead of
// an empty array, so it cannot pass for an empty log.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<cannot read>");
}

// Times of the chunks in the tables: 14:03:07.215 and one second later, local time.
const qint64 kFirst = QDateTime(QDate(2026, 12, 16), QTime(14, 3, 7, 215)).toMSecsSinceEpoch();
const qint64 kSecond = kFirst + 1000;

// A file size limit for this process for as long as it lives; writes past it fail with EFBIG
// rather than end the process (the log ignores SIGXFSZ).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        // Only the soft limit is lowered. The hard limit stays as it was, since a process without
        // privileges could not raise it again and the destructor's restore would fail.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    rlimit m_old;
};

} // namespace

// The running log's file, chunk by chunk, and the faults that stop it.
class TestRunningLog : public QObject
{
    Q_OBJECT

private:
    // One folder serves all the tests of a run, so each test uses file names of its own, and a
    // test run once per row has to deal with what the row before left there.
    QTemporaryDir m_dir;
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

private slots:
    void rawBytesAreAppendedAsTheyCame()
    {
        const QString file = path("raw.log");
        {
            // The inner block closes this file, and so flushes its text to disk, before the log
            // opens the same path.
            QFile earlier(file);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier\n");
        }
        RunningLog log;
        QString error;
        QVERIFY2(log.start(file, false, &error), qPrintable(error));
        QVERIFY(log.isActive());
        // The cuts fall in awkward places: between CR and LF, and between the two bytes \xc5 \x81
        // of one UTF-8 letter. The third chunk needs its length of 3 given, as a plain literal
        // would end at the NUL.
        const QList<QByteArray> chunks{"line\r", "\nbare cr\rbare lf\n",
                                       QByteArray("\xff\0\xc5", 3), "\x81 and no end"};
        QByteArray all = "earlier\n";
        for (const QByteArray &chunk : chunks) {
            log.write(chunk, kFirst);
            all += chunk;
            // Each chunk is in the file as soon as it is written.
            QCOMPARE(contents(file), all);
        }
        log.stop();
        QVERIFY(!log.isActive());
        // Writing to a stopped log is allowed and does nothing; the file must still equal the text
        // gathered before the stop.
        log.write("after the stop", kFirst);
        QCOMPARE(contents(file), all);
    }

    // A log started again on a file that ends inside a line (stopped in the middle of one)
    // begins on a line of its own.
    void startedAgainMidLine()
    {
        const QString file = path("again.log");
        QString error;
        {
            // The log goes out of scope without stop(), leaving the file as the stamp and "xy"
            // with no line end.
            RunningLog log;
            QVERIFY2(log.start(file, true, &error), qPrintable(error));
            log.write("xy", kFirst);
        }
        // A new object that has seen nothing of the first run. The CR LF expected after "xy"
        // therefore depends on how the existing file ends.
        RunningLog log;
        QVERIFY2(log.start(file, true, &error), qPrintable(error));
        log.write("z\r\n", kSecond);
        QCOMPARE(contents(file),
                 RunningLog::stamp(kFirst) + "xy\r\n" + RunningLog::stamp(kSecond) + "z\r\n");
    }

    // Each row has exactly two chunks, since lineTimes() writes the first at kFirst and the second
    // at kSecond. Rows that need only one chunk pass an empty second one, which must add nothing,
    // not even a stamp.
    void lineTimes_data()
    {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray t1 = "2026-12-16 14:03:07.215 ";
        const QByteArray t2 = "2026-12-16 14:03:08.215 ";
        QTest::newRow("lines in one chunk")
            << QByteArrayList{"one\r\ntwo\r\n", ""} << t1 + "one\r\n" + t1 + "two\r\n";
        QTest::newRow("a line over two chunks has the first one's time")
            << QByteArrayList{"al", "arm\r\n"} << t1 + "alarm\r\n";
        QTest::newRow("the next line starts with the second chunk")
            << QByteArrayList{"one\r\n", "two"} << t1 + "one\r\n" + t2 + "two";
        // The LF opening the second chunk completes the CR before it, so it gets no stamp; t2
        // first appears before "two".
        QTest::newRow("CR LF split between chunks")
            << QByteArrayList{"one\r", "\ntwo"} << t1 + "one\r\n" + t2 + "two";
        QTest::newRow("CR alone and LF alone end lines")
            << QByteArrayList{"a\rb\nc", ""} << t1 + "a\r" + t1 + "b\n" + t1 + "c";
        // The first chunk holds two empty lines, one ended by CR LF and one by LF, both stamped
        // t1. The lone CR in the second chunk is a third line, stamped t2.
        QTest::newRow("empty lines have their time")
            << QByteArrayList{"\r\n\n", "\r"} << t1 + "\r\n" + t1 + "\n" + t2 + "\r";
    }
    void lineTimes()
    {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QByteArray, expected);
        const QString file = path("times.log");
        // All rows use the same file and a log appends to what it finds, so the previous row's
        // lines would otherwise come first.
        QFile::remove(file);
        RunningLog log;
        QVERIFY(log.start(file, true, nullptr));
        log.write(chunks.at(0), kFirst);
        log.write(chunks.at(1), kSecond);
        QCOMPARE(contents(file), expected);
    }

    // A lost device and its return each get a line of their own, in both kinds of log.
    void notesStandOnLinesOfTheirOwn()
    {
        const QString raw = path("notes-raw.log");
        const QString timed = path("notes-timed.log");
        RunningLog rawLog, timedLog;
        QVERIFY(rawLog.start(raw, false, nullptr));
        QVERIFY(timedLog.start(timed, true, nullptr));
        for (RunningLog *log : {&rawLog, &timedLog}) {
            log->write("half a li", kFirst);
            // The note arrives in the middle of a line, so the log must first end "half a li" with
            // CR LF. Notes carry a time even in the raw log, where ordinary text has none.
            log->writeNote("Utracono połączenie z urządzeniem /dev/x", kFirst);
            log->writeNote("Połączono ponownie z urządzeniem /dev/x", kSecond);
            // The rest of the broken line starts afresh after the notes. In the timed log it
            // therefore gets a stamp of its own, with the second time, not the first.
            log->write("ne\r\n", kSecond);
        }
        QCOMPARE(contents(raw), QStringLiteral("half a li\r\n"
                                               "2026-12-16 14:03:07.215 --- Utracono połączenie "
                                               "z urządzeniem /dev/x ---\r\n"
                                               "2026-12-16 14:03:08.215 --- Połączono ponownie "
                                               "z urządzeniem /dev/x ---\r\n"
                                               "ne\r\n")
                                    .toUtf8());
        QCOMPARE(contents(timed), QStringLiteral("2026-12-16 14:03:07.215 half a li\r\n"
                                                 "2026-12-16 14:03:07.215 --- Utracono "
                                                 "połączenie z urządzeniem /dev/x ---\r\n"
                                                 "2026-12-16 14:03:08.215 --- Połączono "
                                                 "ponownie z urządzeniem /dev/x ---\r\n"
                                                 "2026-12-16 14:03:08.215 ne\r\n")
                                      .toUtf8());
    }

    void fileThatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("reason");
        // The names are taken relative to the test folder, so "." in the next row is that folder
        // itself.
        QTest::newRow("folder that does not exist")
            << "missing/log.txt" << QStringLiteral("katalog nie istnieje");
        QTest::newRow("a folder") << "." << QStringLiteral("to jest katalog");
    }
    void fileThatCannotBeOpened()
    {
        QFETCH(QString, where);
        QFETCH(QString, reason);
        RunningLog log;
        QString error;
        // A refused start reports its reason through the error text and leaves the log inactive.
        QVERIFY(!log.start(m_dir.filePath(where), false, &error));
        QCOMPARE(error, reason);
        QVERIFY(!log.isActive());
    }

    // The disk fills up (here a file size limit): the log stops, saying so and where, and the
    // file keeps every whole chunk written before.
    void fullDiskStopsTheLog()
    {
        const QString file = path("full.log");
        RunningLog log;
        QSignalSpy failed(&log, &RunningLog::failed);
        // Declared after the log, so it is destroyed first and the old limit is back before the
        // log itself goes.
        const FileSizeLimit limit(1000);
        QVERIFY(log.start(file, false, nullptr));
        const QByteArray chunk(300, 'x');
        // Three chunks make 900 bytes and fit under the limit of 1000; the fourth would reach 1200
        // and fails.
        for (int i = 0; i < 4; ++i)
            log.write(chunk, kFirst);
        QCOMPARE(failed.size(), 1);
        const QString message = failed.at(0).at(0).toString();
        QVERIFY2(message.contains(file), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("plik przekroczył dopuszczalny rozmiar")),
                 qPrintable(message));
        QVERIFY(!log.isActive());
        // Up to 100 bytes of the fourth chunk would still fit under the limit, but no part of it
        // may remain in the file.
        QCOMPARE(contents(file), chunk + chunk + chunk);
        log.write(chunk, kFirst); // stopped: nothing more, and no second message
        QCOMPARE(failed.size(), 1);
    }

    void removedFolderOrFileStopsTheLog_data()
    {
        QTest::addColumn<bool>("wholeFolder");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder removed") << true << QStringLiteral("katalog pliku został usunięty");
        QTest::newRow("file removed")
            << false << QStringLiteral("plik został usunięty albo zastąpiony innym");
    }
    void removedFolderOrFileStopsTheLog()
    {
        QFETCH(bool, wholeFolder);
        QFETCH(QString, reason);
        // The first row removes this folder, so it is made again for the second.
        QDir(m_dir.path()).mkdir("sub");
        const QString file = path("sub/log.txt");
        RunningLog log;
        QSignalSpy failed(&log, &RunningLog::failed);
        QVERIFY(log.start(file, false, nullptr));
        log.write("before\r\n", kFirst);
        // On Unix a file removed while open still takes writes, so write errors alone would not
        // reveal the loss.
        QVERIFY(wholeFolder ? QDir(path("sub")).removeRecursively() : QFile::remove(file));
        log.write("after\r\n", kFirst);
        // The loss is noticed at the next write, which reports it once and stops the log.
        QCOMPARE(failed.size(), 1);
        const QString message = failed.at(0).at(0).toString();
        QVERIFY2(message.contains(file) && message.contains(reason), qPrintable(message));
        QVERIFY(!log.isActive());
    }
};

QTEST_GUILESS_MAIN(TestRunningLog)
#include "tst_runninglog.moc"
