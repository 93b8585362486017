// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "link/appendfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

// A running log's file: whole records or none, and never written on once it has gone from
// its path.
class TestAppendFile : public QObject
{
    Q_OBJECT

private slots:
    void appendsWholeRecords();
    void goneFromItsPathEndsTheLog_data();
    void goneFromItsPathEndsTheLog();
    void fullDiskLeavesNoPartialRecord();
    void cannotOpenSaysWhy();
};

namespace {

// A file that cannot be read gives a fixed text instead of an empty array, so a comparison tells a
// missing file from an empty one.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

// The path holds a file beforehand: opening must keep its bytes and put the new records behind
// them.
void TestAppendFile::appendsWholeRecords()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("log.csv");
    QFile existing(path);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("old\r\n");
    existing.close();
    AppendFile file;
    QString error;
    QVERIFY(file.open(path, &error));
    QVERIFY(file.append("a,1\r\n", &error));
    QVERIFY(file.append("b,2\r\n", &error));
    // On the disk at once, not when the file closes.
    QCOMPARE(contents(path), QByteArray("old\r\na,1\r\nb,2\r\n"));
}

void TestAppendFile::goneFromItsPathEndsTheLog_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("file removed") << "file removed";
    QTest::newRow("folder removed") << "folder removed";
    QTest::newRow("file moved away") << "file moved";
    QTest::newRow("another file put in its place") << "file replaced";
}

// On POSIX an open descriptor still reaches a file that was renamed or unlinked, so a bare write
// would succeed. append() has to notice that the path no longer leads to its file.
void TestAppendFile::goneFromItsPathEndsTheLog()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    // A folder below the temporary one, so that it can be removed whole while dir stays.
    const QString folder = dir.filePath("logs");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/log.csv";
    AppendFile file;
    QString error;
    QVERIFY(file.open(path, &error));
    QVERIFY(file.append("a,1\r\n", &error));
    if (how == "file removed")
        QVERIFY(QFile::remove(path));
    else if (how == "folder removed")
        QVERIFY(QDir(folder).removeRecursively());
    else if (how == "file moved")
        QVERIFY(QFile::rename(path, dir.filePath("elsewhere.csv")));
    else {
        // The path exists again afterwards but names a new, empty file, so asking whether
        // something is there would not be enough.
        QVERIFY(QFile::rename(path, dir.filePath("elsewhere.csv")));
        QFile other(path);
        QVERIFY(other.open(QIODevice::WriteOnly));
    }
    QVERIFY(!file.append("b,2\r\n", &error));
    // Polish for "removed or moved". The words are compared literally, so a reworded message needs
    // the same change here.
    QVERIFY2(error.contains("usunięty albo przeniesiony"), qPrintable(error));
    QVERIFY(!file.isOpen());
    // The moved file still has its first record alone: the refused one did not follow it to the
    // new place.
    if (how == "file moved")
        QCOMPARE(contents(dir.filePath("elsewhere.csv")), QByteArray("a,1\r\n"));
}

void TestAppendFile::fullDiskLeavesNoPartialRecord()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("log.csv");
    AppendFile file;
    QString error;
    QVERIFY(file.open(path, &error));
    // 1002 bytes with the line end. Under the limit of 1500 set below, the first record fits and
    // 498 bytes are left for the second.
    const QByteArray record = QByteArray(1000, 'x') + "\r\n";
    QVERIFY(file.append(record, &error));

    // The disk fills up in the middle of the second record: a file-size limit fails the
    // write as a full disk does, without a special file system.
    rlimit saved{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Just the soft limit is lowered; with the hard one untouched, an ordinary process may raise
    // it again.
    small.rlim_cur = 1500;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    // The result is kept and checked later: a failing QVERIFY returns at once and would leave the
    // small limit and the ignored signal in force for the tests that follow.
    const bool appended = file.append(record, &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!appended);
    QVERIFY(!error.isEmpty());
    QVERIFY(!file.isOpen());
    // Back to 1002 bytes, not 1500: whatever part of the second record was written must be gone.
    QCOMPARE(contents(path), record);
}

// The parent folder is missing, so open() must fail with a reason rather than create it.
void TestAppendFile::cannotOpenSaysWhy()
{
    AppendFile file;
    QString error;
    QVERIFY(!file.open("/nonexistent/folder/log.csv", &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!file.isOpen());
}

QTEST_GUILESS_MAIN(TestAppendFile)
#include "tst_appendfile.moc"
