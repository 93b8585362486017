// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The built program at the line's own rate, measured from outside, as a person meets it: the
// program is its own process on a private X server (Xvfb), its port opened by clicks and keys
// (xdotool); another process plays the controller on a pseudo-terminal, talking at 11 520 B/s
// in 10 ms ticks (CR LF lines, CR-only lines or text without line breaks) and answering what
// the program sends. Figures are the whole process's CPU from /proc (every thread), and the
// X server's separately, per second of talk, for four ways of working:
//   quiet    nobody touches the program;
//   typing   a command is typed into the command line and sent every 5 s;
//   control  the Control panel is shown with "Odśwież automatycznie" on;
//   charts   the Wykresy page is shown with "Odczytuj co sekundę" on.
// Each cell runs --runs times, each run alternating the programs given with --tools (the
// first is "before", the last "after"), so that the machine's drift hits them alike; the
// table shows the median, and the worst 5-second window of CPU over all the runs.
//
// BENCH_LINERATE_PERF=DIR records profiles (perf, dwarf call graphs) of each measured part there:
// NAME.data of the program, NAME-x.data of the X server.
// Run: build/bench/bench_linerate [--seconds 60] [--warmup 3] [--runs 3]
//      [--cases quiet,typing,control,charts] [--shapes crlf,cr,words] [--tools A,B] [--shots DIR]
// The paint delay and the figures from inside the program: build/bench/bench_linerate_inside.

#include "app/tformprogram.h"
#include "support/consoletext.h"

#include "controllermodel.h"
#include "linereader.h"

#include "../tests/realwindow/xdesk.h"
#include "../tests/realwindow/xserver.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QProcess>
#include <QRandomGenerator>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kLineRate = 115200.0 / 10;
constexpr int kTickMs = 10;
constexpr int kWaitMs = 10000;

qint64 nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// ---- the controller: a process of its own ------------------------------------------------

// Prints the pseudo-terminal's path, then talks the pattern at the line's rate for `seconds`
// from the moment a line arrives on stdin, answering every command line the program sends
// with the simulated controller's answer, placed between two ticks of talk.
int runFeeder(const Shape &shape, double seconds)
{
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::fprintf(stderr, "openpty: %s\n", strerror(errno));
        return 2;
    }
    termios mode{};
    ::tcgetattr(slave, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(slave, TCSANOW, &mode);
    std::printf("%s\n", name);
    std::fflush(stdout);

    SimOptions options;
    options.startUnlocked = true;
    options.driftIntervalMs = 0;
    options.seed = 1;
    QRandomGenerator random(1);
    ControllerModel model(options, random);
    model.switchOn();
    LineReader reader;

    const QByteArray text = pattern(shape);
    qsizetype at = 0;
    QByteArray answers;
    char buffer[4096];
    const auto readCommands = [&] {
        for (;;) {
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0)
                return;
            for (const LineReader::Line &line : reader.feed(QByteArrayView(buffer, got)))
                if (std::optional<SimReply> reply = model.answer(line))
                    answers += reply->text;
        }
    };
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    const auto writeAll = [&](const char *data, qsizetype size) {
        while (size > 0) {
            const ssize_t put = ::write(master, data, size_t(size));
            if (put < 0 && errno == EAGAIN) {
                pollfd pfd{master, POLLOUT, 0};
                ::poll(&pfd, 1, 100);
                continue;
            }
            if (put <= 0)
                return;
            data += put;
            size -= put;
        }
    };

    // Until the start: answers only (the program may ask something when its port opens).
    for (;;) {
        pollfd pfd[2] = {{0, POLLIN, 0}, {master, POLLIN, 0}};
        ::poll(pfd, 2, 100);
        if (pfd[1].revents & POLLIN)
            readCommands();
        if (!answers.isEmpty()) {
            writeAll(answers.constData(), answers.size());
            answers.clear();
        }
        if (pfd[0].revents & (POLLIN | POLLHUP)) {
            char line[64];
            if (!std::fgets(line, sizeof line, stdin))
                return 0;
            break;
        }
    }

    const qint64 start = nowNs();
    const qint64 end = start + qint64(seconds * 1e9);
    qint64 due = 0;
    for (qint64 tick = 1;; ++tick) {
        const qint64 wake = start + tick * kTickMs * 1000000LL;
        if (wake > end)
            break;
        const timespec ts{time_t(wake / 1000000000), long(wake % 1000000000)};
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
        readCommands();
        if (!answers.isEmpty()) {
            writeAll(answers.constData(), answers.size());
            answers.clear();
            continue; // the answer ends a read of its own; the talk goes on next tick
        }
        const qint64 total = qint64(kLineRate * double(tick * kTickMs) / 1000.0);
        while (due < total) {
            const qsizetype n = qsizetype(std::min<qint64>(total - due, text.size() - at));
            writeAll(text.constData() + at, n);
            at = (at + n) % text.size();
            due += n;
        }
    }
    std::printf("done\n");
    std::fflush(stdout);
    // Stays until told to go, so that the line does not hang up under the program.
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    ::close(master);
    ::close(slave);
    return 0;
}

// ---- the desk ----------------------------------------------------------------------------

// User plus system time of a process and all its threads, from /proc; -1 when it is gone.
double cpuSeconds(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    const QList<QByteArray> f = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (f.size() < 13)
        return -1;
    return double(f[11].toLongLong() + f[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The X server's pid: our own child named Xvfb.
qint64 xServerPid()
{
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        if (pid.toLongLong() <= 0 || !file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = file.readAll();
        const QList<QByteArray> f = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (stat.contains("(Xvfb)") && f.size() > 1 && f[1].toLongLong() == ::getpid())
            return pid.toLongLong();
    }
    return 0;
}

void endWithTheBench()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

// Where the controls are: a copy of the main window laid out as the program's, never shown on
// the screen, with the page shown whose controls are wanted.
class Map
{
public:
    Map()
    {
        m_window.setAttribute(Qt::WA_DontShowOnScreen);
        m_window.show();
        m_pages = m_window.findChild<QTabWidget *>(QStringLiteral("PageControl"));
    }
    QSize size() const { return m_window.size(); }
    QPoint tab(const char *page) const
    {
        const int index = m_pages->indexOf(m_window.findChild<QWidget *>(QLatin1String(page)));
        return in(m_pages->tabBar(), m_pages->tabBar()->tabRect(index).center());
    }
    // Laid out in the place of the page shown, without showing it: selecting a page of the
    // copy would send its requests, or ask to open the port.
    QPoint control(const char *name) const
    {
        auto *widget = m_window.findChild<QWidget *>(QLatin1String(name));
        return widget ? in(widget, widget->rect().center()) : QPoint(-1, -1);
    }
    QPoint control(const char *pageName, const char *name)
    {
        auto *page = m_window.findChild<QWidget *>(QLatin1String(pageName));
        auto *widget = page->findChild<QWidget *>(QLatin1String(name));
        if (!widget)
            return QPoint(-1, -1);
        const QWidget *shown = m_pages->currentWidget();
        if (page != shown) {
            page->setGeometry(shown->geometry());
            if (page->layout())
                page->layout()->activate();
            for (QLayout *layout : page->findChildren<QLayout *>())
                layout->activate();
        }
        return in(shown, widget->mapTo(page, widget->rect().center()));
    }

private:
    QPoint in(const QWidget *widget, QPoint point) const { return widget->mapTo(&m_window, point); }
    TFormProgram m_window;
    QTabWidget *m_pages = nullptr;
};

struct Cell
{
    double cpu = -1;        // share of one core
    double xCpu = -1;       // the X server's
    double worstWindow = 0; // the highest CPU in any 5-second window
    bool ok = false;
};

// One run: a fresh program and controller, the port opened by a click, the case set up, then
// `seconds` of talk measured after `warmup` seconds of it.
Cell runOnce(const QString &tool, const QString &feedShape, const QString &kase, double seconds,
             double warmup, Map &map, XDesk &desk, qint64 xPid, const QString &shots)
{
    Cell cell;
    QTemporaryDir dir;
    QProcess feeder;
    feeder.setProgram(QCoreApplication::applicationFilePath());
    feeder.setArguments({QStringLiteral("--feed"), feedShape, QStringLiteral("--seconds"),
                         QString::number(warmup + seconds + 2)});
    feeder.setChildProcessModifier(endWithTheBench);
    feeder.start();
    if (!feeder.waitForReadyRead(kWaitMs)) {
        std::fprintf(stderr, "the controller did not start\n");
        return cell;
    }
    const QString path = QString::fromLocal8Bit(feeder.readLine().trimmed());

    QProcess program;
    program.setProgram(tool);
    program.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setChildProcessModifier(endWithTheBench);
    program.start();
    const auto fail = [&](const char *why) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(kase), why);
        program.kill();
        program.waitForFinished();
        feeder.kill();
        feeder.waitForFinished();
        return cell;
    };
    if (!program.waitForStarted(kWaitMs))
        return fail("the program did not start");
    const qint64 pid = program.processId();
    WId window = 0;
    for (int i = 0; i < 200 && !window; ++i) {
        QTest::qWait(50);
        const QList<WId> windows = desk.visibleWindows(pid);
        if (windows.size() == 1)
            window = windows.constFirst();
    }
    if (!window)
        return fail("no window");
    desk.focus(window);
    QTest::qWait(300);
    // The port box holds the focus when the program starts.
    desk.key(QStringLiteral("ctrl+a"));
    desk.type(path);
    desk.click(window, map.control("OpenComBtn"));

    // The click opened the port when the program holds the line's device open.
    const auto holds = [pid, &path] {
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System))
            if (fd.symLinkTarget() == path)
                return true;
        return false;
    };
    for (int i = 0; i < 100 && !holds(); ++i)
        QTest::qWait(50);
    if (!holds())
        return fail("the port did not open");
    QTest::qWait(300);
    if (kase == QLatin1String("control")) {
        desk.click(window, map.tab("ControlPanel"));
        QTest::qWait(300);
        desk.click(window, map.control("ControlPanel", "AutoRefresh"));
    } else if (kase == QLatin1String("charts")) {
        desk.click(window, map.tab("Charts"));
        QTest::qWait(300);
        desk.click(window, map.control("Charts", "ChartAutoRead"));
    } else if (kase == QLatin1String("typing")) {
        desk.click(window, map.control("ComboBox"));
    }
    QTest::qWait(500);

    feeder.write("go\n");
    const qint64 start = nowNs();
    const auto at = [start](double s) { return start + qint64(s * 1e9); };
    const auto sleepUntil = [](qint64 ns) {
        const qint64 left = ns - nowNs();
        if (left > 0)
            QTest::qWait(int(left / 1000000));
    };
    sleepUntil(at(warmup));
    // Profiles of the measured part, the program's and the X server's, for finding where the
    // time goes: call graphs from the stack's copy, as Qt's libraries keep no frame pointers.
    QProcess perf;
    QProcess xPerf;
    const QString perfDir = qEnvironmentVariable("BENCH_LINERATE_PERF");
    if (!perfDir.isEmpty()) {
        const QString name = kase + u'-' + feedShape + u'-' + QFileInfo(tool).fileName();
        const auto record = [&perfDir](QProcess &process, const QString &file, qint64 target) {
            process.start(QStringLiteral("perf"),
                          {QStringLiteral("record"), QStringLiteral("--call-graph"),
                           QStringLiteral("dwarf"), QStringLiteral("-F"), QStringLiteral("2000"),
                           QStringLiteral("-o"), QDir(perfDir).filePath(file), QStringLiteral("-p"),
                           QString::number(target)});
            process.waitForStarted();
        };
        record(perf, name + QStringLiteral(".data"), pid);
        if (xPid > 0)
            record(xPerf, name + QStringLiteral("-x.data"), xPid);
    }
    const double cpu0 = cpuSeconds(pid);
    const double x0 = cpuSeconds(xPid);
    std::vector<double> samples{cpu0};
    double nextType = warmup + 1;
    for (double t = warmup + 1; t <= warmup + seconds + 1e-9; t += 1) {
        while (kase == QLatin1String("typing") && nextType <= t) {
            sleepUntil(at(nextType));
            desk.type(QStringLiteral("VERSION"));
            desk.key(QStringLiteral("Return"));
            nextType += 5;
        }
        sleepUntil(at(t));
        samples.push_back(cpuSeconds(pid));
    }
    const double cpu1 = samples.back();
    const double x1 = cpuSeconds(xPid);
    const double elapsed = double(nowNs() - at(warmup)) / 1e9;
    if (cpu0 < 0 || cpu1 < 0)
        return fail("the program ended");
    cell.cpu = (cpu1 - cpu0) / elapsed;
    cell.xCpu = xPid > 0 ? (x1 - x0) / elapsed : -1;
    for (size_t i = 5; i < samples.size(); ++i)
        cell.worstWindow = std::max(cell.worstWindow, (samples[i] - samples[i - 5]) / 5);
    cell.ok = true;
    for (QProcess *recording : {&perf, &xPerf}) {
        if (recording->state() != QProcess::NotRunning) {
            ::kill(pid_t(recording->processId()), SIGINT);
            recording->waitForFinished(30000);
        }
    }
    if (!shots.isEmpty())
        desk.grab(window).save(QDir(shots).filePath(
            kase + u'-' + feedShape + u'-' + QFileInfo(tool).fileName() + QStringLiteral(".png")));

    program.terminate();
    if (!program.waitForFinished(kWaitMs))
        program.kill();
    program.waitForFinished();
    feeder.closeWriteChannel();
    if (!feeder.waitForFinished(kWaitMs))
        feeder.kill();
    feeder.waitForFinished();
    return cell;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

QString percent(double share)
{
    return share < 0 ? QStringLiteral("-") : QString::number(share * 100, 'f', 2) + u'%';
}

} // namespace

int main(int argc, char **argv)
{
    // The controller's process needs no display.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--feed") == 0) {
            const Shape *shape = findShape(QString::fromLatin1(argv[i + 1]));
            double seconds = 60;
            for (int j = 1; j + 1 < argc; ++j)
                if (std::strcmp(argv[j], "--seconds") == 0)
                    seconds = std::atof(argv[j + 1]);
            QCoreApplication app(argc, argv);
            return shape ? runFeeder(*shape, seconds) : 2;
        }
    }

    XServer x;
    QString error;
    if (!x.start(QDir::temp().filePath(QStringLiteral("bench_linerate_xvfb.log")), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", x.display().toLocal8Bit());
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The program on Xvfb fed at 11 520 B/s from another process: whole-process CPU."));
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Seconds measured a run (60)."),
                                           QStringLiteral("s"), QStringLiteral("60"));
    const QCommandLineOption warmupOption(
        QStringLiteral("warmup"), QStringLiteral("Seconds of talk before the measurement (3)."),
        QStringLiteral("s"), QStringLiteral("3"));
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Runs a cell and program (3)."),
                                        QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption casesOption(
        QStringLiteral("cases"), QStringLiteral("quiet, typing, control, charts (all)."),
        QStringLiteral("list"), QStringLiteral("quiet,typing,control,charts"));
    const QCommandLineOption shapesOption(QStringLiteral("shapes"),
                                          QStringLiteral("crlf, cr, words (all three)."),
                                          QStringLiteral("list"), QStringLiteral("crlf,cr,words"));
    const QCommandLineOption toolsOption(
        QStringLiteral("tools"),
        QStringLiteral("Programs to compare, comma-separated, before first (the one built)."),
        QStringLiteral("list"), QStringLiteral(QUELLNODE_TOOLS));
    const QCommandLineOption shotsOption(
        QStringLiteral("shots"),
        QStringLiteral("A folder for a picture of the window at the end of each run."),
        QStringLiteral("dir"));
    parser.addOptions({secondsOption, warmupOption, runsOption, casesOption, shapesOption,
                       toolsOption, shotsOption});
    parser.process(app);

    const double seconds = parser.value(secondsOption).toDouble();
    const double warmup = parser.value(warmupOption).toDouble();
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const QStringList cases = parser.value(casesOption).split(u',', Qt::SkipEmptyParts);
    const QStringList shapes = parser.value(shapesOption).split(u',', Qt::SkipEmptyParts);
    const QString shots = parser.value(shotsOption);
    const QStringList tools = parser.value(toolsOption).split(u',', Qt::SkipEmptyParts);
    for (const QString &s : shapes)
        if (!findShape(s)) {
            std::fprintf(stderr, "unknown shape %s\n", qPrintable(s));
            return 2;
        }

    const auto loadAverage = [] {
        QFile f(QStringLiteral("/proc/loadavg"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().trimmed())
                                           : QStringLiteral("?");
    };
    std::printf("The program on Xvfb, its port opened by clicks, a controller process talking "
                "%.0f B/s in %d ms ticks; %g s measured after %g s of talk, median of %d runs "
                "interleaved; %d cores, load %s.\n",
                kLineRate, kTickMs, seconds, warmup, runs, QThread::idealThreadCount(),
                qPrintable(loadAverage()));
    for (int t = 0; t < tools.size(); ++t)
        std::printf("  program %d: %s\n", t + 1, qPrintable(tools[t]));
    std::printf("CPU: the program's process, all threads, per second of talk; X: the X server's; "
                "5 s: the worst 5-second window of the program's CPU in any run.\n\n");
    std::printf("%-8s %-6s %-4s | %8s %8s %8s\n", "case", "shape", "prog", "CPU", "5 s", "X");
    std::fflush(stdout);

    Map map;
    XDesk desk;
    const qint64 xPid = xServerPid();
    for (const QString &kase : cases) {
        for (const QString &shape : shapes) {
            std::map<int, std::vector<double>> cpu, xCpu;
            std::map<int, double> worst;
            for (int run = 0; run < runs; ++run) {
                for (int t = 0; t < tools.size(); ++t) {
                    // Alternate which program goes first, so neither always runs second.
                    const int which = run % 2 ? int(tools.size()) - 1 - t : t;
                    const Cell cell =
                        runOnce(tools[which], shape, kase, seconds, warmup, map, desk, xPid, shots);
                    if (!cell.ok)
                        continue;
                    cpu[which].push_back(cell.cpu);
                    xCpu[which].push_back(cell.xCpu);
                    worst[which] = std::max(worst[which], cell.worstWindow);
                }
            }
            for (int t = 0; t < tools.size(); ++t) {
                std::printf("%-8s %-6s %-4d | %8s %8s %8s   runs:", qPrintable(kase),
                            qPrintable(shape), t + 1, qPrintable(percent(median(cpu[t]))),
                            qPrintable(percent(cpu[t].empty() ? -1 : worst[t])),
                            qPrintable(percent(median(xCpu[t]))));
                for (double c : cpu[t])
                    std::printf(" %.2f", c * 100);
                std::printf("\n");
            }
            std::fflush(stdout);
        }
    }
    std::printf("\nload at the end: %s\nTargets: CPU <= 1.50%% in every cell, no 5-second window "
                "above 3%%, X <= 1%%.\n",
                qPrintable(loadAverage()));
    return 0;
}
