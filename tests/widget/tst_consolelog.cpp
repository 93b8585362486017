// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/tformprogram.h"
#include "modalanswerer.h"
#include "person.h"
#include "pseudoterminal.h"
#include "windowonline.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

// The running log from the menu of the real window, fed through a real pseudo-terminal: the
// dialog is answered as a person answers it, and the file is held against the console.
class TestConsoleLog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void logHoldsWhatArrivedWhileTicked();
    void lineTimesAreWhenTheLinesCame();
    void cancelledDialogLeavesItOff();
    void fileThatCannotBeOpened();
    void faultsStopTheLog_data();
    void faultsStopTheLog();

private:
    QAction *item() const { return m_desk->child<QAction>("MenuRunningLog"); }
    void chooseItem() { Person::chooseMenuItem(m_window->menuBar(), item()); }
    // Ticks the item and answers its dialog with the file and the option; an error box that
    // follows is answered with OK when expected.
    void startLog(const QString &path, bool lineTimes, bool errorBox = false);
    // Bytes from the controller's end, waited for in the console.
    void receive(const QByteArray &bytes);
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<WindowOnLine> m_desk;
    TFormProgram *m_window = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestConsoleLog::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_desk = std::make_unique<WindowOnLine>();
    QVERIFY(m_desk->start());
    m_window = &m_desk->window();
    Person::click(m_desk->child("OpenComBtn"));
    QVERIFY(m_window->link().isOpen());
}

void TestConsoleLog::cleanup()
{
    const QStringList seen = m_desk->modal().seen();
    QVERIFY2(m_desk->modal().unexpected() == 0, qPrintable(seen.join(" / ")));
    QVERIFY2(m_desk->modal().allUsed(), "an expected dialog never came");
    m_desk.reset();
    m_dir.reset();
}

void TestConsoleLog::startLog(const QString &path, bool lineTimes, bool errorBox)
{
    m_desk->modal().expect(ModalAnswerer::runningLog(path, lineTimes));
    if (errorBox)
        m_desk->modal().expect(ModalAnswerer::button(QMessageBox::Ok));
    chooseItem();
    QTRY_VERIFY(m_desk->modal().allUsed());
}

void TestConsoleLog::receive(const QByteArray &bytes)
{
    const qsizetype expected = m_window->consoleBuffer().size() + bytes.size();
    m_desk->pty().write(bytes);
    QTRY_COMPARE(m_window->consoleBuffer().size(), expected);
}

void TestConsoleLog::logHoldsWhatArrivedWhileTicked()
{
    receive("before the log\r\n");
    QCOMPARE(item()->text(), QStringLiteral("Zapisuj na bieżąco do pliku..."));
    QVERIFY(item()->isCheckable() && !item()->isChecked());
    const QString path = m_dir->filePath("console.log");
    startLog(path, false);
    QVERIFY(item()->isChecked());
    QVERIFY2(item()->text().contains(path), qPrintable(item()->text()));
    QVERIFY(m_window->statusBar()->currentMessage().isEmpty());

    const qsizetype from = m_window->consoleBuffer().size();
    const QByteArray bytes("line\r\nbare cr\rbare lf\n\xff\xfe invalid, \xc5", 38);
    receive(bytes);
    receive("\x81 and no end");
    // Every chunk is in the file once the console shows it.
    QCOMPARE(contents(path), m_window->consoleBuffer().data().mid(from));

    chooseItem();
    QVERIFY(!item()->isChecked());
    QCOMPARE(item()->text(), QStringLiteral("Zapisuj na bieżąco do pliku..."));
    receive("after the log\r\n");
    QCOMPARE(contents(path), bytes + "\x81 and no end");
}

// Each line's time lies between the moments just before the test wrote it and just after the
// console had it.
void TestConsoleLog::lineTimesAreWhenTheLinesCame()
{
    const QString path = m_dir->filePath("times.log");
    startLog(path, true);
    QList<QPair<qint64, qint64>> windows;
    const QByteArrayList lines{"first line\r\n", "second line\r\n", "third line\r\n"};
    for (const QByteArray &line : lines) {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        receive(line);
        windows.append({before, QDateTime::currentMSecsSinceEpoch()});
        // The next line comes at a later time, so that a line given another's time shows.
        QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() > windows.last().second + 5);
    }
    const QByteArrayList logged = contents(path).split('\n');
    QCOMPARE(logged.size(), lines.size() + 1); // the text ends in a break
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray stamp = logged.at(i).left(24);
        const QDateTime time =
            QDateTime::fromString(QString::fromLatin1(stamp), "yyyy-MM-dd HH:mm:ss.zzz ");
        QVERIFY2(time.isValid(), stamp.constData());
        QVERIFY(time.toMSecsSinceEpoch() >= windows.at(i).first);
        QVERIFY(time.toMSecsSinceEpoch() <= windows.at(i).second);
        QCOMPARE(logged.at(i).mid(24) + '\n', lines.at(i));
    }
}

void TestConsoleLog::cancelledDialogLeavesItOff()
{
    m_desk->modal().expect(ModalAnswerer::reject());
    chooseItem();
    QTRY_VERIFY(m_desk->modal().allUsed());
    QVERIFY(!item()->isChecked());
    QCOMPARE(item()->text(), QStringLiteral("Zapisuj na bieżąco do pliku..."));
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

void TestConsoleLog::fileThatCannotBeOpened()
{
    const QString path = m_dir->filePath("missing/console.log");
    startLog(path, false, true);
    QCOMPARE(m_desk->modal().seen().size(), 2);
    QCOMPARE(m_desk->modal().seenTexts().last(),
             QStringLiteral("Nie można zapisywać do pliku %1: katalog nie istnieje.").arg(path));
    QVERIFY(!item()->isChecked());
    receive("still received\r\n");
    QCOMPARE(m_window->consoleBuffer().data(), QByteArray("still received\r\n"));
}

void TestConsoleLog::faultsStopTheLog_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("disk full") << "limit"
                               << "plik przekroczył dopuszczalny rozmiar";
    QTest::newRow("folder removed") << "folder"
                                    << "katalog pliku został usunięty";
    QTest::newRow("file removed") << "file"
                                  << "plik został usunięty albo zastąpiony innym";
}

// The log stops with a message naming the file and why; the console keeps everything and
// the file every whole chunk written before.
void TestConsoleLog::faultsStopTheLog()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    QVERIFY(QDir(m_dir->path()).mkdir("logs"));
    const QString path = m_dir->filePath("logs/console.log");
    startLog(path, false);
    receive("written before\r\n");

    rlimit old;
    ::getrlimit(RLIMIT_FSIZE, &old);
    if (fault == "limit") {
        // A file size limit plays the full disk: the next chunk no longer fits.
        rlimit limit = old;
        limit.rlim_cur = 16; // what the file holds now
        ::setrlimit(RLIMIT_FSIZE, &limit);
    } else if (fault == "folder") {
        QVERIFY(QDir(m_dir->filePath("logs")).removeRecursively());
    } else {
        QVERIFY(QFile::remove(path));
    }
    m_desk->modal().expect(ModalAnswerer::button(QMessageBox::Ok));
    receive("the chunk that does not fit\r\n");
    QTRY_VERIFY(m_desk->modal().allUsed());
    ::setrlimit(RLIMIT_FSIZE, &old);

    const QString message = m_desk->modal().seenTexts().last();
    QVERIFY2(message.contains(path) && message.contains(reason), qPrintable(message));
    QVERIFY(!item()->isChecked());
    QCOMPARE(item()->text(), QStringLiteral("Zapisuj na bieżąco do pliku..."));
    receive("and more\r\n");
    QCOMPARE(m_window->consoleBuffer().data(),
             QByteArray("written before\r\nthe chunk that does not fit\r\nand more\r\n"));
    if (fault == "limit")
        QCOMPARE(contents(path), QByteArray("written before\r\n"));
}

QTEST_MAIN(TestConsoleLog)
#include "tst_consolelog.moc"
