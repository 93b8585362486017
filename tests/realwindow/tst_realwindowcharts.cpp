// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The "Wykresy" page of the built program as a person sees it, on a private X server with the
// controller simulator at the other end of the line, driven by real X input only. The program
// runs on a clock twenty times as fast (faketime), and the simulator's values drift at the same
// pace, so ten minutes of readings at one a second take half a minute. The screenshots it saves
// (build/tests/realwindow/screenshots/charts-*.png) are the page after 30 s and after 10 min of
// readings, a 24-hour CSV file opened again, and the chart in its own window, maximised.

#include "app/tformprogram.h"
#include "formmap.h"
#include "readings/readinglog.h"
#include "xdesk.h"
#include "xserver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>

namespace {

constexpr int WaitMs = 5000;
// How much faster the program's clock runs than the test's.
constexpr int ClockRate = 20;

const QString ShotDir = QStringLiteral(REALWINDOW_DIR "/screenshots");

void endWithTheTest()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

// Moves and sizes windows, which a window manager does for a person; this X server has none.
int xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments);
}

// libfaketime for programs with threads, wherever the system keeps it.
QString fakeTimeLibrary()
{
    for (const QString &folder : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs)) {
        const QString path = QStringLiteral("/usr/lib/%1/faketime/libfaketimeMT.so.1").arg(folder);
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

// A day of readings at one a second, as "Eksport CSV..." writes it.
QByteArray dayOfReadings()
{
    ReadingLog log;
    const qint64 start = 1'797'000'000'000;
    for (int s = 0; s < 24 * 3600; ++s) {
        InputReading::Outcome reading;
        for (int i = 0; i < ReadingLog::SeriesCount; ++i) {
            int value = 0;
            if (i >= 20)
                value = (s / (600 + 60 * i)) % 2;
            else if (i == 5)
                value = 1200 + int(40 * std::sin(s / 3000.0)); // Vin
            else
                value = 200 + 15 * i + int(30 * std::sin(s / 7200.0 + i)); // tenths of a degree
            reading.cellTexts[std::size_t(i)] = i >= 6 && i < 20 && i != 11
                                                    ? QString::number(value / 10.0, 'f', 1)
                                                    : QString::number(value);
        }
        if (s / 60 % 240 == 100) // a sensor out for an hour now and then
            reading.cellTexts[13] = QStringLiteral("--");
        log.append(start + qint64(s) * 1000, reading);
    }
    return log.csv();
}

} // namespace

class TestRealWindowCharts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pageAfterHalfAMinuteAndTenMinutes();
    void dayFileOpensInAChartOfItsOwn();
    void detachedChartMaximised();
    void stoppedBySignalGivesThePortBack();

private:
    int readingsAsked() const;
    // Where a control of the chart page is in the main window, with that page shown.
    QRect pageControl(const char *name) const;
    // Ticks or unticks "Odczytuj co sekundę" with a click on its box.
    void toggleAutoRead();
    // The new visible window of the program, besides those it had.
    WId newWindow(const QList<WId> &before);
    QImage settled(WId window);
    void saveShot(WId window, const QString &name);

    QTemporaryDir m_dir;
    QString m_link;
    QProcess m_sim;
    QProcess m_program;
    XDesk m_desk;
    std::unique_ptr<FormMap> m_map;
    // A copy of the main window showing the chart page, laid out, never on the screen (the
    // map's copy shows the first page, and a page never shown has no layout yet).
    std::unique_ptr<TFormProgram> m_chartsCopy;
    WId m_main = 0;
};

void TestRealWindowCharts::initTestCase()
{
    const QString fakeTime = fakeTimeLibrary();
    if (fakeTime.isEmpty())
        QSKIP("libfaketime is not installed (scripts/setup.sh installs it)");
    QVERIFY2(m_dir.isValid(), qPrintable(m_dir.errorString()));
    QVERIFY(QDir().mkpath(ShotDir));
    m_link = m_dir.filePath(QStringLiteral("sim"));

    m_sim.setProgram(QStringLiteral(QUELLNODE_SIM));
    m_sim.setArguments({QStringLiteral("--unlocked"), QStringLiteral("--link"), m_link,
                        QStringLiteral("--log"), m_dir.filePath(QStringLiteral("received.bin")),
                        QStringLiteral("--drift"), QString::number(1000 / ClockRate),
                        QStringLiteral("--seed"), QStringLiteral("7")});
    m_sim.setProcessChannelMode(QProcess::ForwardedChannels);
    m_sim.setChildProcessModifier(endWithTheTest);
    m_sim.start();
    QVERIFY2(m_sim.waitForStarted(WaitMs), qPrintable(m_sim.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_link), WaitMs);

    m_map = std::make_unique<FormMap>();
    m_chartsCopy = std::make_unique<TFormProgram>();
    m_chartsCopy->setAttribute(Qt::WA_DontShowOnScreen);
    m_chartsCopy->show();
    auto *pages = m_chartsCopy->findChild<QTabWidget *>(QStringLiteral("PageControl"));
    QVERIFY(pages);
    pages->setCurrentWidget(m_chartsCopy->findChild<QWidget *>(QStringLiteral("Charts")));
    QApplication::processEvents();

    // The library itself, not the faketime command, which would run the program as a child
    // of its own: the windows are found by the program's process id.
    m_program.setProgram(QStringLiteral(QUELLNODE_TOOLS));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), fakeTime);
    environment.insert(QStringLiteral("FAKETIME"), QStringLiteral("+0 x%1").arg(ClockRate));
    m_program.setProcessEnvironment(environment);
    m_program.setWorkingDirectory(m_dir.path());
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.setChildProcessModifier(endWithTheTest);
    m_program.start();
    QVERIFY2(m_program.waitForStarted(WaitMs), qPrintable(m_program.errorString()));
    QTRY_COMPARE_WITH_TIMEOUT(m_desk.visibleWindows(m_program.processId()).size(), 1, WaitMs);
    m_main = m_desk.visibleWindows(m_program.processId()).constFirst();
    QCOMPARE(m_desk.geometry(m_main).size(), m_map->windowSize());
    QVERIFY2(m_desk.focus(m_main), qPrintable(m_desk.lastError()));

    // The port typed into the port box, which holds the focus, and opened.
    QVERIFY2(m_desk.key(QStringLiteral("ctrl+a")), qPrintable(m_desk.lastError()));
    QVERIFY2(m_desk.type(m_link), qPrintable(m_desk.lastError()));
    QVERIFY(m_desk.click(m_main, m_map->control("OpenComBtn").center()));
    QTRY_COMPARE_WITH_TIMEOUT(m_desk.grab(m_main, m_map->control("Status")),
                              m_map->statusArea(true), WaitMs);
    QVERIFY(m_desk.click(m_main, m_map->tab("Charts").center()));
}

void TestRealWindowCharts::cleanupTestCase()
{
    for (QProcess *process : {&m_program, &m_sim}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(WaitMs))
            process->kill();
        process->waitForFinished(WaitMs);
    }
    m_chartsCopy.reset();
    m_map.reset();
}

// The lock files of the port at each place a serial port library may keep them.
static QStringList portLockFiles(const QString &port)
{
    QString name = port;
    name.replace(u'/', u'_');
    QStringList found;
    for (const char *dir : {"/var/lock", "/run/lock", "/etc/locks", "/var/spool/locks",
                            "/var/spool/uucp", "/tmp", "/var/tmp", "/var/lock/lockdev"}) {
        const QString path = QLatin1String(dir) + QLatin1String("/LCK..") + name;
        if (QFileInfo(path).isFile() && !found.contains(QFileInfo(path).canonicalFilePath()))
            found += QFileInfo(path).canonicalFilePath();
    }
    return found;
}

// Ended from outside (a logout's hang-up, a service manager's stop) with the port open, the
// program closes it as when the window is closed: a lock file left behind would keep the port
// from other users until someone deleted it. Last of the tests: the program ends here.
void TestRealWindowCharts::stoppedBySignalGivesThePortBack()
{
    QCOMPARE(portLockFiles(m_link).size(), 1);
    QVERIFY(::kill(pid_t(m_program.processId()), SIGTERM) == 0);
    QVERIFY(m_program.waitForFinished(WaitMs));
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.exitCode(), 128 + SIGTERM);
    QCOMPARE(portLockFiles(m_link), QStringList());
}

QRect TestRealWindowCharts::pageControl(const char *name) const
{
    const auto *widget = m_chartsCopy->findChild<QWidget *>(QLatin1String(name));
    if (!widget || !widget->isVisible())
        return QRect();
    return QRect(widget->mapTo(m_chartsCopy.get(), QPoint(0, 0)), widget->size());
}

int TestRealWindowCharts::readingsAsked() const
{
    QFile log(m_dir.filePath(QStringLiteral("received.bin")));
    return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("inpread\r\n")) : 0;
}

void TestRealWindowCharts::toggleAutoRead()
{
    const QRect box = pageControl("ChartAutoRead");
    QVERIFY(!box.isEmpty());
    QVERIFY2(m_desk.click(m_main, QPoint(box.left() + 8, box.center().y())),
             qPrintable(m_desk.lastError()));
}

WId TestRealWindowCharts::newWindow(const QList<WId> &before)
{
    QList<WId> windows = m_desk.visibleWindows(m_program.processId());
    for (WId window : before)
        windows.removeAll(window);
    return windows.size() == 1 ? windows.constFirst() : 0;
}

QImage TestRealWindowCharts::settled(WId window)
{
    QImage before = m_desk.grab(window);
    for (int tries = 0; tries < 30; ++tries) {
        QTest::qWait(100);
        QImage now = m_desk.grab(window);
        if (now == before)
            break;
        before = std::move(now);
    }
    return before;
}

void TestRealWindowCharts::saveShot(WId window, const QString &name)
{
    const QString path = QDir(ShotDir).filePath(name + QStringLiteral(".png"));
    QVERIFY2(settled(window).save(path), qPrintable(path));
}

void TestRealWindowCharts::pageAfterHalfAMinuteAndTenMinutes()
{
    // Readings stop while each picture is taken, so the picture is of that moment.
    toggleAutoRead();
    QTRY_VERIFY_WITH_TIMEOUT(readingsAsked() >= 30, 30 * 1000 / ClockRate + WaitMs);
    toggleAutoRead();
    saveShot(m_main, QStringLiteral("charts-30s"));

    // The supply voltage ticked beside the temperatures: a click on its box in the list.
    auto *list = m_chartsCopy->findChild<QListWidget *>(QStringLiteral("ChartSeries"));
    QVERIFY(list);
    const QRect vin = list->visualItemRect(list->item(5));
    QCOMPARE(list->item(5)->text(), QStringLiteral("Vin"));
    const QPoint mark =
        list->viewport()->mapTo(m_chartsCopy.get(), QPoint(vin.left() + 10, vin.center().y()));
    QVERIFY2(m_desk.click(m_main, mark), qPrintable(m_desk.lastError()));

    toggleAutoRead();
    QTRY_VERIFY_WITH_TIMEOUT(readingsAsked() >= 600, 600 * 1000 / ClockRate * 2 + WaitMs);
    toggleAutoRead();
    saveShot(m_main, QStringLiteral("charts-10min"));
}

void TestRealWindowCharts::dayFileOpensInAChartOfItsOwn()
{
    const QString path = m_dir.filePath(QStringLiteral("doba.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(dayOfReadings()) > 0);
    file.close();

    const QList<WId> before = m_desk.visibleWindows(m_program.processId());
    QVERIFY(m_desk.click(m_main, pageControl("ChartOpenCsv").center()));
    WId dialog = 0;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = newWindow(before)) != 0, WaitMs);
    QVERIFY2(m_desk.focus(dialog), qPrintable(m_desk.lastError()));
    // The file name field holds the focus: the path typed into it, then Return.
    QVERIFY2(m_desk.type(path), qPrintable(m_desk.lastError()));
    QElapsedTimer opening;
    opening.start();
    QVERIFY2(m_desk.key(QStringLiteral("Return")), qPrintable(m_desk.lastError()));
    QTRY_VERIFY_WITH_TIMEOUT(!m_desk.visibleWindows(m_program.processId()).contains(dialog),
                             WaitMs);
    WId chart = 0;
    // The file's chart; on a busy machine "Wczytywanie pliku..." may show for a moment first.
    QTRY_VERIFY_WITH_TIMEOUT(
        (chart = newWindow(before)) != 0 &&
            m_desk.windowName(chart).contains(QStringLiteral("z pliku doba.csv")),
        WaitMs);
    // A figure, not a limit: from Return in the file dialog to the chart's window on the
    // screen, as seen from outside (the polling adds up to a few tens of milliseconds).
    std::printf("tst_realwindowcharts: a 24-hour file (86,400 rows) on the screen in %lld ms\n",
                static_cast<long long>(opening.elapsed()));
    const QString title = m_desk.windowName(chart);
    QVERIFY2(title.contains(QStringLiteral("z pliku doba.csv")), qPrintable(title));
    saveShot(chart, QStringLiteral("charts-24h-file"));
    // Moved aside, as a person drags it, off the main window.
    QCOMPARE(xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"),
                      QString::number(chart), QStringLiteral("0"), QStringLiteral("700")}),
             0);
}

void TestRealWindowCharts::detachedChartMaximised()
{
    const QList<WId> before = m_desk.visibleWindows(m_program.processId());
    QVERIFY(m_desk.click(m_main, pageControl("ChartDetach").center()));
    WId window = 0;
    QTRY_VERIFY_WITH_TIMEOUT((window = newWindow(before)) != 0, WaitMs);
    QCOMPARE(m_desk.windowName(window), QStringLiteral("Wykresy"));
    // Maximised as a window manager does it: the whole screen. There is no window manager
    // on this X server, so xdotool moves and sizes the window.
    const QString id = QString::number(window);
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                               {QStringLiteral("windowmove"), QStringLiteral("--sync"), id,
                                QStringLiteral("0"), QStringLiteral("0")}),
             0);
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), id,
                                                  QStringLiteral("100%"), QStringLiteral("100%")});
    QTRY_COMPARE_WITH_TIMEOUT(m_desk.geometry(window).size(), QSize(1280, 1024), WaitMs);
    saveShot(window, QStringLiteral("charts-detached-maximised"));
}

int main(int argc, char *argv[])
{
    XServer server;
    if (!server.startAsDisplay(QStringLiteral(REALWINDOW_DIR "/xvfb-charts.log"), "tst_realwindowcharts"))
        return 1;

    QApplication app(argc, argv);
    TestRealWindowCharts test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_realwindowcharts.moc"
