// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "link/savefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// A saved file holds the exact bytes; a failure says why and leaves what was there.
class TestSaveFile : public QObject
{
    Q_OBJECT

private slots:
    void writesExactBytes();
    void replacesAnExistingFile();
    void failureSaysWhy();
    void writesInPlaceInAFolderTheUserMayNotWrite();
    void fullDiskLeavesTheOldFile();
};

namespace {

const QByteArray Bytes("line\r\nbare cr\rbare lf\n\xff\xfe invalid, \xc5\x81 and no end", 44);

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

void TestSaveFile::writesExactBytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("console.log");
    QString error;
    QVERIFY(SaveFile::write(Bytes, path, &error));
    QCOMPARE(contents(path), Bytes);
}

void TestSaveFile::replacesAnExistingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("console.log");
    QVERIFY(SaveFile::write(QByteArray(10000, 'x'), path, nullptr));
    QVERIFY(SaveFile::write(Bytes, path, nullptr));
    QCOMPARE(contents(path), Bytes);
}

void TestSaveFile::failureSaysWhy()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY(!SaveFile::write(Bytes, dir.filePath("no-such-folder/console.log"), &error));
    QVERIFY(!error.isEmpty());
}

// A file the user may write, in a folder where the user may not create files (a shared log
// folder, say): the file is written in place, since nothing can be made beside it. Root may
// create files anywhere, so as root the save runs in a child process as the user "nobody".
void TestSaveFile::writesInPlaceInAFolderTheUserMayNotWrite()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("shared");
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + "/console.log";
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older console, longer than the new one, all of it replaced");
    }
    const QByteArray folderName = QFile::encodeName(folder);
    const QByteArray pathName = QFile::encodeName(path);
    QVERIFY(::chmod(pathName.constData(), 0666) == 0);

    if (::geteuid() != 0) {
        QVERIFY(::chmod(folderName.constData(), 0555) == 0);
        QString error;
        const bool saved = SaveFile::write(Bytes, path, &error);
        ::chmod(folderName.constData(), 0755);
        QVERIFY2(saved, qPrintable(error));
    } else {
        const passwd *nobody = ::getpwnam("nobody");
        QVERIFY2(nobody, "this test needs the user nobody");
        QVERIFY(::chmod(dir.path().toLocal8Bit().constData(), 0755) == 0);
        QVERIFY(::chmod(folderName.constData(), 0755) == 0); // owned by root: nobody may not
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
                ::_exit(2);
            ::_exit(SaveFile::write(Bytes, path, nullptr) ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
    QCOMPARE(contents(path), Bytes);
}

void TestSaveFile::fullDiskLeavesTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("profile.json");
    QVERIFY(SaveFile::write(Bytes, path, nullptr));

    // The disk fills up halfway: a file-size limit fails the write as a full disk does, and
    // needs no special file system.
    rlimit saved{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    QString error;
    const bool written = SaveFile::write(QByteArray(8000, 'y'), path, &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!written);
    QVERIFY(!error.isEmpty());
    QCOMPARE(contents(path), Bytes);
}

QTEST_GUILESS_MAIN(TestSaveFile)
#include "tst_savefile.moc"
