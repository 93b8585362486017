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
// table shows the median, and the worst 5-second window of CPU over all the runs, and at the
// end the cases against the shapes, "before -> after".
//
// Two more cases time what a person waits for, asked for by name:
//   answer   a command typed about every second while the talk goes on: from the moment the
//            controller has written its answer (a row of underscores) to the moment the
//            answer's pixels are on the X server (seen through the DAMAGE extension, the
//            window read back after each change it reports);
//   lines    the same, the talk written a whole line at a time, as a controller writes its
//            messages: what waits in the kernel for its frame when a command is sent then
//            ends at a line's end, and must not pass for the answer;
//   midline  the same, the talk cut anywhere, but the line under way when a command comes
//            finished before the answer, as a controller that writes its messages whole
//            answers: the rest of that line must not pass for the answer either;
//   wire     the controller floods as fast as the line takes it, and a line is typed about
//            every second: from the Return key's press (XTEST, as xdotool presses keys, but
//            from a connection kept open) to the line's bytes read by the controller.
//
// Every run of this benchmark has an X server of its own, so --jobs N runs the cells (a case
// in a shape) in N processes at once, each on its own display, and prints the same table.
//
// BENCH_LINERATE_PERF=DIR records profiles (perf, dwarf call graphs) of each measured part there:
// NAME.data of the program, NAME-x.data of the X server.
// Run: build/bench/bench_linerate [--seconds 60] [--warmup 3] [--runs 3] [--jobs 1]
//      [--cases quiet,typing,control,charts,answer,lines,midline,wire] [--shapes crlf,cr,words] [--tools A,B]
//      [--shots DIR]
// The paint delay and the figures from inside the program: build/bench/bench_linerate_inside.

#include "app/tformprogram.h"
#include "returnkey.h"
#include "screenwatch.h"
#include "support/consoletext.h"
#include "support/resources.h"

#include "controllermodel.h"
#include "linereader.h"

#include "../tests/realwindow/xdesk.h"
#include "../tests/realwindow/xserver.h"

#include <QAbstractScrollArea>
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
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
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

// The answer to every command in the answer case: a row no talk ever draws, so that the
// screen can be watched for it.
const QByteArray kMarker = QByteArray(40, '_') + "\r\n";
// Its pixels in a row: underscores touch, and 25 of them are wider than any word.
constexpr int kMarkerChars = 25;

// How the controller talks.
struct Talk
{
    bool flood = false;      // as fast as the line takes it, not at the line's rate
    bool marker = false;     // every command answered with kMarker
    bool wholeLines = false; // each tick ends at a line's end, as a controller writes its
                             // messages (text without line breaks is cut anywhere still)
    bool finishLine = false; // the line under way goes out whole before an answer, as a
                             // controller that writes its messages whole answers only after
};

// Prints the pseudo-terminal's path, then talks the pattern at the line's rate (or floods) for
// `seconds` from the moment a line arrives on stdin, answering every command line the program
// sends with the simulated controller's answer, placed between two ticks of talk. Prints
// "line NS" when a command line has been read and "answer NS" just before an answer is
// written, in CLOCK_MONOTONIC ns.
int runFeeder(const Shape &shape, double seconds, Talk talk)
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
    const bool hasLineEnds = text.contains('\r') || text.contains('\n');
    qsizetype at = 0;
    QByteArray answers;
    bool talking = false;
    char buffer[4096];
    const auto readCommands = [&] {
        for (;;) {
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0)
                return;
            const qint64 read = nowNs();
            for (const LineReader::Line &line : reader.feed(QByteArrayView(buffer, got))) {
                if (talking)
                    std::printf("line %lld\n", static_cast<long long>(read));
                if (talking && talk.marker)
                    answers += kMarker;
                else if (std::optional<SimReply> reply = model.answer(line))
                    answers += reply->text;
            }
            std::fflush(stdout);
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

    talking = true;
    const qint64 start = nowNs();
    const qint64 end = start + qint64(seconds * 1e9);
    qint64 flooded = 0;
    if (talk.flood) {
        // Whatever the line takes, a kernel buffer's worth at a time; the program's lines are
        // read the moment they come.
        while (nowNs() < end) {
            pollfd pfd{master, POLLIN | POLLOUT, 0};
            ::poll(&pfd, 1, 100);
            if (pfd.revents & POLLIN)
                readCommands();
            answers.clear(); // nobody could tell an answer in a flood
            if (pfd.revents & POLLOUT) {
                const qsizetype n = std::min<qsizetype>(4096, text.size() - at);
                const ssize_t put = ::write(master, text.constData() + at, size_t(n));
                if (put > 0) {
                    at = (at + put) % text.size();
                    flooded += put;
                }
            }
        }
        std::printf("flooded %lld\n", static_cast<long long>(flooded * 1000000000 /
                                                             std::max<qint64>(1, nowNs() - start)));
    }
    qint64 due = 0;
    bool finishedLine = false; // the line under way has gone out ahead of the answer
    for (qint64 tick = 1; !talk.flood; ++tick) {
        const qint64 wake = start + tick * kTickMs * 1000000LL;
        if (wake > end)
            break;
        const timespec ts{time_t(wake / 1000000000), long(wake % 1000000000)};
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
        readCommands();
        if (!answers.isEmpty()) {
            const auto isEnd = [](char c) { return c == '\r' || c == '\n'; };
            const bool atLineStart =
                isEnd(text[(at + text.size() - 1) % text.size()]) && !isEnd(text[at]);
            if (talk.finishLine && hasLineEnds && !finishedLine && !atLineStart) {
                // The rest of the line under way, up to its end (CR LF whole); the answer with
                // the next tick, as the line takes its time on the wire. At a line's start
                // no line is under way, and the answer goes out at once.
                qsizetype n = 0;
                while (at + n < text.size() && text[at + n] != '\r' && text[at + n] != '\n')
                    ++n;
                while (at + n < text.size() && (text[at + n] == '\r' || text[at + n] == '\n'))
                    ++n;
                writeAll(text.constData() + at, n);
                at = (at + n) % text.size();
                due += n;
                finishedLine = true;
                continue;
            }
            finishedLine = false;
            std::printf("answer %lld\n", static_cast<long long>(nowNs()));
            std::fflush(stdout);
            writeAll(answers.constData(), answers.size());
            answers.clear();
            continue; // the answer ends a read of its own; the talk goes on next tick
        }
        const qint64 total = qint64(kLineRate * double(tick * kTickMs) / 1000.0);
        while (due < total) {
            qsizetype n = qsizetype(std::min<qint64>(total - due, text.size() - at));
            if (talk.wholeLines && hasLineEnds) {
                // Up to the last line end the tick's bytes reach, never between CR and LF; a
                // line the tick ends in goes out whole with a later tick.
                while (n > 0) {
                    const char c = text[at + n - 1];
                    const bool lfFollows = at + n < text.size() && text[at + n] == '\n';
                    if (c == '\n' || (c == '\r' && !lfFollows))
                        break;
                    --n;
                }
                if (n == 0)
                    break;
            }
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
    // The console's text area, where answers show.
    QRect consoleArea() const
    {
        const auto *console = m_window.findChild<QAbstractScrollArea *>(QStringLiteral("Memo"));
        const QWidget *area = console->viewport();
        return QRect(area->mapTo(&m_window, QPoint(0, 0)), area->size());
    }
    // The console's width of a run of the marker's underscores, in pixels.
    int markerPx() const
    {
        const auto *console = m_window.findChild<QWidget *>(QStringLiteral("Memo"));
        return int(
            std::floor(console->fontMetrics().horizontalAdvance(QString(kMarkerChars, u'_'))));
    }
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

bool isWaitCase(const QString &kase)
{
    return kase == QLatin1String("answer") || kase == QLatin1String("lines") ||
           kase == QLatin1String("midline") || kase == QLatin1String("wire");
}

void sleepUntil(qint64 ns)
{
    const qint64 left = ns - nowNs();
    if (left > 0)
        QTest::qWait(int(left / 1000000));
}

// One run's program and controller: a fresh program whose port is opened by clicks, the case's
// page or control set up as a person would; the controller talks once go() is called.
class ToolRun
{
public:
    ToolRun(Map &map, XDesk &desk) : m_map(map), m_desk(desk) {}
    ~ToolRun() { finish(); }

    bool start(const QString &tool, const QString &shape, const QString &kase, double talkSeconds)
    {
        QStringList feederArguments{QStringLiteral("--feed"), shape, QStringLiteral("--seconds"),
                                    QString::number(talkSeconds)};
        if (kase == QLatin1String("answer") || kase == QLatin1String("lines") ||
            kase == QLatin1String("midline"))
            feederArguments << QStringLiteral("--marker");
        if (kase == QLatin1String("midline"))
            feederArguments << QStringLiteral("--finish-line");
        if (kase == QLatin1String("lines"))
            feederArguments << QStringLiteral("--whole-lines");
        if (kase == QLatin1String("wire"))
            feederArguments << QStringLiteral("--flood");
        m_feeder.setProgram(QCoreApplication::applicationFilePath());
        m_feeder.setArguments(feederArguments);
        m_feeder.setChildProcessModifier(endWithTheBench);
        m_feeder.start();
        if (!m_feeder.waitForReadyRead(kWaitMs))
            return fail(kase, "the controller did not start");
        const QString path = QString::fromLocal8Bit(m_feeder.readLine().trimmed());

        m_program.setProgram(tool);
        m_program.setWorkingDirectory(m_dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.setChildProcessModifier(endWithTheBench);
        m_program.start();
        if (!m_program.waitForStarted(kWaitMs))
            return fail(kase, "the program did not start");
        m_pid = m_program.processId();
        for (int i = 0; i < 200 && !m_window; ++i) {
            QTest::qWait(50);
            const QList<WId> windows = m_desk.visibleWindows(m_pid);
            if (windows.size() == 1)
                m_window = windows.constFirst();
        }
        if (!m_window)
            return fail(kase, "no window");
        m_desk.focus(m_window);
        QTest::qWait(300);
        // The port box holds the focus when the program starts.
        m_desk.key(QStringLiteral("ctrl+a"));
        m_desk.type(path);
        m_desk.click(m_window, m_map.control("OpenComBtn"));

        // The click opened the port when the program holds the line's device open.
        const auto holds = [this, &path] {
            const QDir fds(QStringLiteral("/proc/%1/fd").arg(m_pid));
            for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System))
                if (fd.symLinkTarget() == path)
                    return true;
            return false;
        };
        for (int i = 0; i < 100 && !holds(); ++i)
            QTest::qWait(50);
        if (!holds())
            return fail(kase, "the port did not open");
        QTest::qWait(300);
        if (kase == QLatin1String("control")) {
            m_desk.click(m_window, m_map.tab("ControlPanel"));
            QTest::qWait(300);
            m_desk.click(m_window, m_map.control("ControlPanel", "AutoRefresh"));
        } else if (kase == QLatin1String("charts")) {
            m_desk.click(m_window, m_map.tab("Charts"));
            QTest::qWait(300);
            m_desk.click(m_window, m_map.control("Charts", "ChartAutoRead"));
        } else if (kase != QLatin1String("quiet")) {
            m_desk.click(m_window, m_map.control("ComboBox")); // the command line
        }
        QTest::qWait(500);
        return true;
    }

    // The controller starts talking; the time it was told, in CLOCK_MONOTONIC ns.
    qint64 go()
    {
        m_feeder.write("go\n");
        m_feeder.waitForBytesWritten();
        return nowNs();
    }
    qint64 pid() const { return m_pid; }
    WId window() const { return m_window; }

    void finish()
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.terminate();
            if (!m_program.waitForFinished(kWaitMs))
                m_program.kill();
            m_program.waitForFinished();
        }
        if (m_feeder.state() != QProcess::NotRunning) {
            m_feeder.closeWriteChannel();
            if (!m_feeder.waitForFinished(kWaitMs))
                m_feeder.kill();
            m_feeder.waitForFinished();
        }
    }

    // What the controller printed, after finish().
    QList<QByteArray> output() { return m_feeder.readAllStandardOutput().split('\n'); }
    // Its "line", "answer" or "flooded" figures.
    static std::vector<qint64> times(const QList<QByteArray> &output, const char *what)
    {
        std::vector<qint64> result;
        const QByteArray prefix = QByteArray(what) + ' ';
        for (const QByteArray &line : output)
            if (line.startsWith(prefix))
                result.push_back(line.mid(prefix.size()).toLongLong());
        return result;
    }

private:
    bool fail(const QString &kase, const char *why)
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(kase), why);
        m_program.kill();
        m_program.waitForFinished();
        m_feeder.kill();
        m_feeder.waitForFinished();
        return false;
    }

    Map &m_map;
    XDesk &m_desk;
    QTemporaryDir m_dir;
    QProcess m_feeder;
    QProcess m_program;
    qint64 m_pid = 0;
    WId m_window = 0;
};

struct Cell
{
    double cpu = -1;        // share of one core
    double xCpu = -1;       // the X server's
    double worstWindow = 0; // the highest CPU in any 5-second window
    bool ok = false;
};

// `seconds` of talk measured after `warmup` seconds of it.
Cell measureCpu(ToolRun &run, XDesk &desk, const QString &tool, const QString &feedShape,
                const QString &kase, double seconds, double warmup, qint64 xPid,
                const QString &shots)
{
    Cell cell;
    const qint64 pid = run.pid();
    const qint64 start = run.go();
    const auto at = [start](double s) { return start + qint64(s * 1e9); };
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
    const double cpu0 = Resources::processCpuSeconds(pid);
    const double x0 = Resources::processCpuSeconds(xPid);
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
        samples.push_back(Resources::processCpuSeconds(pid));
    }
    const double cpu1 = samples.back();
    const double x1 = Resources::processCpuSeconds(xPid);
    const double elapsed = double(nowNs() - at(warmup)) / 1e9;
    for (QProcess *recording : {&perf, &xPerf}) {
        if (recording->state() != QProcess::NotRunning) {
            ::kill(pid_t(recording->processId()), SIGINT);
            recording->waitForFinished(30000);
        }
    }
    if (cpu0 < 0 || cpu1 < 0) {
        std::fprintf(stderr, "%s: the program ended\n", qPrintable(kase));
        return cell;
    }
    cell.cpu = (cpu1 - cpu0) / elapsed;
    cell.xCpu = xPid > 0 ? (x1 - x0) / elapsed : -1;
    for (size_t i = 5; i < samples.size(); ++i)
        cell.worstWindow = std::max(cell.worstWindow, (samples[i] - samples[i - 5]) / 5);
    cell.ok = true;
    if (!shots.isEmpty())
        desk.grab(run.window())
            .save(QDir(shots).filePath(kase + u'-' + feedShape + u'-' + QFileInfo(tool).fileName() +
                                       QStringLiteral(".png")));
    return cell;
}

// Waits a person meets, in ms.
struct Waits
{
    std::vector<double> ms;
    std::vector<double> keyMs;     // how long the X server took to take Return
    std::vector<double> floodMBps; // how fast the flood went, a figure a run
    int missed = 0;                // answers never seen, or lines never read
    bool ok = false;
};

// Each event's wait for the first of `seen` (both in time order) that comes after it and
// before the next event; an event with none is missed.
void pairWaits(const std::vector<qint64> &events, const std::vector<qint64> &seen, Waits *waits)
{
    for (size_t i = 0; i < events.size(); ++i) {
        const qint64 next = i + 1 < events.size() ? events[i + 1] : LLONG_MAX;
        const auto first = std::lower_bound(seen.begin(), seen.end(), events[i]);
        if (first != seen.end() && *first < next)
            waits->ms.push_back(double(*first - events[i]) / 1e6);
        else
            ++waits->missed;
    }
    waits->ok = !events.empty();
}

// The next wait between two commands: about a second, never in step with the frames.
double nextGap(QRandomGenerator &random)
{
    return 0.8 + random.bounded(0.4);
}

// A command typed about every second of `seconds`, after `warmup` seconds of talk; each
// answer's time from its writing to its pixels on the server.
Waits measureAnswers(ToolRun &run, const Map &map, XDesk &desk, const QString &display,
                     double seconds, double warmup)
{
    Waits waits;
    ScreenWatch watch;
    QString error;
    if (!watch.start(display, quint32(run.window()), map.consoleArea(), map.markerPx(), &error)) {
        std::fprintf(stderr, "answer: %s\n", qPrintable(error));
        return waits;
    }
    const qint64 start = run.go();
    const auto at = [start](double s) { return start + qint64(s * 1e9); };
    QRandomGenerator random(3);
    for (double t = warmup; t < warmup + seconds; t += nextGap(random)) {
        sleepUntil(at(t));
        desk.type(QStringLiteral("VERSION"));
        desk.key(QStringLiteral("Return"));
    }
    QTest::qWait(1000); // the last answer
    watch.stop();
    run.finish();
    const std::vector<qint64> answers = ToolRun::times(run.output(), "answer");
    const std::vector<qint64> shown = watch.appearances();
    if (qEnvironmentVariableIsSet("BENCH_LINERATE_DEBUG"))
        std::fprintf(stderr, "answers %zu, marker seen %zu times, %d changes, %d reads\n",
                     answers.size(), shown.size(), watch.changes(), watch.reads());
    pairWaits(answers, shown, &waits);
    if (qEnvironmentVariableIsSet("BENCH_LINERATE_DEBUG"))
        for (size_t i = 0; i < waits.ms.size(); ++i)
            std::fprintf(stderr, "answer %zu at %.3f s: %.1f ms\n", i,
                         double(answers[i] - start) / 1e9, waits.ms[i]);
    return waits;
}

// During a flood, a line typed about every second of `seconds`, after `warmup` seconds of
// flood: from the Return key's press (through XTEST, as xdotool presses it) to the line read
// at the controller's end.
Waits measureWire(ToolRun &run, XDesk &desk, const QString &display, double seconds, double warmup)
{
    Waits waits;
    ReturnKey returnKey;
    QString error;
    if (!returnKey.open(display, &error)) {
        std::fprintf(stderr, "wire: %s\n", qPrintable(error));
        return waits;
    }
    const qint64 start = run.go();
    const auto at = [start](double s) { return start + qint64(s * 1e9); };
    QRandomGenerator random(5);
    std::vector<qint64> returns;
    for (double t = warmup; t < warmup + seconds; t += nextGap(random)) {
        sleepUntil(at(t));
        desk.type(QStringLiteral("VERSION"));
        const qint64 pressed = returnKey.press();
        waits.keyMs.push_back(double(nowNs() - pressed) / 1e6);
        returns.push_back(pressed);
    }
    QTest::qWait(1000); // the last line
    run.finish();
    const QList<QByteArray> output = run.output();
    const std::vector<qint64> lines = ToolRun::times(output, "line");
    for (qint64 rate : ToolRun::times(output, "flooded"))
        waits.floodMBps.push_back(double(rate) / 1e6);
    pairWaits(returns, lines, &waits);
    return waits;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

double quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return -1;
    return values[std::min(values.size() - 1, size_t(std::ceil(q * double(values.size())) - 1))];
}

QString percent(double share)
{
    return share < 0 ? QStringLiteral("-") : QString::number(share * 100, 'f', 2) + u'%';
}

QString milliseconds(double ms)
{
    return ms < 0 ? QStringLiteral("-") : QString::number(ms, 'f', 1);
}

// What a cell gave for one program over all its runs.
struct Figures
{
    std::vector<double> cpu, xCpu;
    double worst = 0;
    Waits waits;
};

// A cell's figures for each program, by the program's place in --tools.
struct CellFigures
{
    QString kase;
    QString shape;
    std::map<int, Figures> tools;
};

QString joined(const std::vector<double> &values)
{
    QStringList parts;
    for (double v : values)
        parts << QString::number(v, 'g', 6);
    return parts.join(u',');
}

std::vector<double> split(const QByteArray &text)
{
    std::vector<double> values;
    for (const QByteArray &v : text.split(','))
        if (!v.isEmpty())
            values.push_back(v.toDouble());
    return values;
}

// One line for each program of a cell; with `report`, the lines a parent run reads back.
void printCell(const CellFigures &cell, int toolCount, bool report)
{
    for (int t = 0; t < toolCount; ++t) {
        const auto found = cell.tools.find(t);
        const Figures f = found == cell.tools.end() ? Figures() : found->second;
        if (report) {
            std::printf("@cell\t%s\t%s\t%d\t%g\t%s\t%s\t%s\t%s\t%d\t%s\n", qPrintable(cell.kase),
                        qPrintable(cell.shape), t, f.worst, qPrintable(joined(f.cpu)),
                        qPrintable(joined(f.xCpu)), qPrintable(joined(f.waits.ms)),
                        qPrintable(joined(f.waits.keyMs)), f.waits.missed,
                        qPrintable(joined(f.waits.floodMBps)));
            continue;
        }
        std::printf("%-8s %-6s %-4d | ", qPrintable(cell.kase), qPrintable(cell.shape), t + 1);
        if (isWaitCase(cell.kase)) {
            const std::vector<double> &ms = f.waits.ms;
            std::printf("%zu waits, ms: median %s, 90%% %s, worst %s; missed %d", ms.size(),
                        qPrintable(milliseconds(median(ms))),
                        qPrintable(milliseconds(quantile(ms, 0.9))),
                        qPrintable(milliseconds(quantile(ms, 1))), f.waits.missed);
            if (!f.waits.keyMs.empty())
                std::printf("; Return taken by the X server in: median %s",
                            qPrintable(milliseconds(median(f.waits.keyMs))));
            if (!f.waits.floodMBps.empty())
                std::printf("; flood %.1f MB/s", median(f.waits.floodMBps));
            std::printf("\n");
            continue;
        }
        std::printf("%8s %8s %8s   runs:", qPrintable(percent(median(f.cpu))),
                    qPrintable(percent(f.cpu.empty() ? -1 : f.worst)),
                    qPrintable(percent(median(f.xCpu))));
        for (double c : f.cpu)
            std::printf(" %.2f", c * 100);
        std::printf("\n");
    }
    std::fflush(stdout);
}

// The cases against the shapes, "before -> after" where two or more programs ran.
void printTable(const std::vector<CellFigures> &cells, int toolCount)
{
    static const std::pair<const char *, const char *> kCaseNames[] = {
        {"quiet", "nobody typing"},
        {"typing", "a command typed every 5 s"},
        {"control", "Control panel, \"Odśwież automatycznie\""},
        {"charts", "Wykresy, \"Odczytuj co sekundę\""},
        {"answer", "answer on screen after it came, ms: median / 90 %"},
        {"lines", "the same, the talk in whole lines, ms: median / 90 %"},
        {"midline", "the same, after the rest of the talk's line, ms: median / 90 %"},
        {"wire", "typed line on the wire in a flood, ms: median / worst"},
    };
    static const std::pair<const char *, const char *> kShapeNames[] = {
        {"crlf", "CR LF lines"}, {"cr", "CR-only lines"}, {"words", "no line breaks"}};
    const auto find = [&cells](const char *kase, const char *shape) -> const CellFigures * {
        for (const CellFigures &cell : cells)
            if (cell.kase == QLatin1String(kase) && cell.shape == QLatin1String(shape))
                return &cell;
        return nullptr;
    };
    // The first program's figure and the last one's.
    const auto span = [toolCount](const auto &figure) {
        QString text = figure(0);
        if (toolCount > 1)
            text += QStringLiteral(" → ") + figure(toolCount - 1);
        return text;
    };
    std::printf("\n| case | CR LF lines | CR-only lines | no line breaks | worst 5 s | X server |\n"
                "|---|---|---|---|---|---|\n");
    for (const auto &[kase, caseName] : kCaseNames) {
        bool any = false;
        QStringList row{QString::fromUtf8(caseName)};
        std::map<int, double> worst;
        std::map<int, std::pair<double, double>> xRange;
        for (const auto &[shape, shapeName] : kShapeNames) {
            Q_UNUSED(shapeName);
            const CellFigures *cell = find(kase, shape);
            if (!cell) {
                row << QStringLiteral("–");
                continue;
            }
            any = true;
            const auto figuresOf = [cell](int t) {
                const auto found = cell->tools.find(t);
                return found == cell->tools.end() ? Figures() : found->second;
            };
            for (int t = 0; t < toolCount; ++t) {
                const Figures f = figuresOf(t);
                worst[t] = std::max(worst[t], f.worst);
                const double x = median(f.xCpu);
                if (x < 0)
                    continue;
                auto &[low, high] = xRange.try_emplace(t, x, x).first->second;
                low = std::min(low, x);
                high = std::max(high, x);
            }
            if (QLatin1String(kase) == QLatin1String("answer") ||
                QLatin1String(kase) == QLatin1String("lines") ||
                QLatin1String(kase) == QLatin1String("midline"))
                row << span([&](int t) {
                    const std::vector<double> &ms = figuresOf(t).waits.ms;
                    return milliseconds(median(ms)) + QStringLiteral(" / ") +
                           milliseconds(quantile(ms, 0.9));
                });
            else if (QLatin1String(kase) == QLatin1String("wire"))
                row << span([&](int t) {
                    const std::vector<double> &ms = figuresOf(t).waits.ms;
                    return milliseconds(median(ms)) + QStringLiteral(" / ") +
                           milliseconds(quantile(ms, 1));
                });
            else
                row << span([&](int t) {
                    const double cpu = median(figuresOf(t).cpu);
                    return cpu < 0 ? QStringLiteral("-") : QString::number(cpu * 100, 'f', 2);
                });
        }
        if (!any)
            continue;
        if (isWaitCase(QString::fromLatin1(kase))) {
            row << QStringLiteral("–") << QStringLiteral("–");
        } else {
            row << span([&](int t) {
                return xRange.count(t) ? QString::number(worst[t] * 100, 'f', 1)
                                       : QStringLiteral("-");
            });
            row << span([&](int t) {
                const auto found = xRange.find(t);
                if (found == xRange.end())
                    return QStringLiteral("-");
                const QString low = QString::number(found->second.first * 100, 'f', 2);
                const QString high = QString::number(found->second.second * 100, 'f', 2);
                // One shape measured, or all alike: one figure, not a range of one.
                return low == high ? low : low + QStringLiteral("–") + high;
            });
        }
        std::printf("| %s |\n", qPrintable(row.join(QStringLiteral(" | "))));
    }
    std::printf("\nCPU in %% of one core, medians; worst 5 s: the highest 5-second window of any "
                "run; X server: the range of its medians over the shapes.\n");
}

struct BenchSettings
{
    double seconds = 60;
    double warmup = 3;
    int runs = 3;
    int jobs = 1;
    bool report = false;
    QStringList cases, shapes, tools;
    QString shots;
};

// The options; false (after a message) when they do not make sense.
bool parseSettings(const QCoreApplication &app, BenchSettings *settings)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The program on Xvfb fed at 11 520 B/s from another process: whole-process CPU, and "
        "the waits for an answer and a typed line."));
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
        QStringLiteral("cases"),
        QStringLiteral(
            "quiet, typing, control, charts, answer, lines, midline, wire (the first four)."),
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
    const QCommandLineOption jobsOption(
        QStringLiteral("jobs"),
        QStringLiteral("Cells run at once, each in a process with its own X server (1)."),
        QStringLiteral("n"), QStringLiteral("1"));
    QCommandLineOption reportOption(QStringLiteral("report"),
                                    QStringLiteral("Figures as lines for a parent run."));
    reportOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({secondsOption, warmupOption, runsOption, casesOption, shapesOption,
                       toolsOption, shotsOption, jobsOption, reportOption});
    parser.process(app);

    settings->seconds = parser.value(secondsOption).toDouble();
    settings->warmup = parser.value(warmupOption).toDouble();
    settings->runs = std::max(1, parser.value(runsOption).toInt());
    settings->jobs = std::max(1, parser.value(jobsOption).toInt());
    settings->report = parser.isSet(reportOption);
    settings->cases = parser.value(casesOption).split(u',', Qt::SkipEmptyParts);
    settings->shapes = parser.value(shapesOption).split(u',', Qt::SkipEmptyParts);
    settings->shots = parser.value(shotsOption);
    // The program runs in a folder of its own: a relative path would not find it there.
    for (const QString &tool : parser.value(toolsOption).split(u',', Qt::SkipEmptyParts))
        settings->tools << QFileInfo(tool).absoluteFilePath();
    for (const QString &s : settings->shapes)
        if (!findShape(s)) {
            std::fprintf(stderr, "unknown shape %s\n", qPrintable(s));
            return false;
        }
    static const QStringList known{QStringLiteral("quiet"),   QStringLiteral("typing"),
                                   QStringLiteral("control"), QStringLiteral("charts"),
                                   QStringLiteral("answer"),  QStringLiteral("lines"),
                                   QStringLiteral("midline"), QStringLiteral("wire")};
    for (const QString &c : settings->cases)
        if (!known.contains(c)) {
            std::fprintf(stderr, "unknown case %s\n", qPrintable(c));
            return false;
        }
    return true;
}

void printHeading(const BenchSettings &settings)
{
    if (settings.report)
        return;
    std::printf("The program on Xvfb, its port opened by clicks, a controller process talking "
                "%.0f B/s in %d ms ticks; %g s measured after %g s of talk, median of %d runs "
                "interleaved; %d cores, load %s.\n",
                kLineRate, kTickMs, settings.seconds, settings.warmup, settings.runs,
                QThread::idealThreadCount(), qPrintable(Resources::loadAverage()));
    if (settings.jobs > 1)
        std::printf("%d cells at once, each in a process of its own with its own X server.\n",
                    settings.jobs);
    for (int t = 0; t < settings.tools.size(); ++t)
        std::printf("  program %d: %s\n", t + 1, qPrintable(settings.tools[t]));
    std::printf("CPU: the program's process, all threads, per second of talk; X: the X server's; "
                "5 s: the worst 5-second window of the program's CPU in any run.\n"
                "answer: a command typed about every second, from the controller writing the "
                "answer to its pixels on the X server; wire: in a flood, from the Return key's "
                "press to the line read by the controller.\n\n");
    std::printf("%-8s %-6s %-4s | %8s %8s %8s\n", "case", "shape", "prog", "CPU", "5 s", "X");
    std::fflush(stdout);
}

void printEnd(const BenchSettings &settings, const std::vector<CellFigures> &cells)
{
    if (settings.report)
        return;
    printTable(cells, int(settings.tools.size()));
    std::printf("\nload at the end: %s\nTargets: CPU <= 1.50%% in every cell, no 5-second window "
                "above 3%%, X <= 1%%; answer median <= 17 ms; typed line < 50 ms.\n",
                qPrintable(Resources::loadAverage()));
}

// Runs every cell here, on this process's own X server.
int runCells(const BenchSettings &settings, const QString &display)
{
    printHeading(settings);
    Map map;
    XDesk desk;
    const qint64 xPid = Resources::childPid("Xvfb");
    std::vector<CellFigures> cells;
    for (const QString &kase : settings.cases) {
        for (const QString &shape : settings.shapes) {
            CellFigures cell{kase, shape, {}};
            for (int run = 0; run < settings.runs; ++run) {
                for (int t = 0; t < settings.tools.size(); ++t) {
                    // Alternate which program goes first, so neither always runs second.
                    const int which = run % 2 ? int(settings.tools.size()) - 1 - t : t;
                    ToolRun tool(map, desk);
                    if (!tool.start(settings.tools[which], shape, kase,
                                    settings.warmup + settings.seconds + 2))
                        continue;
                    Figures &f = cell.tools[which];
                    if (isWaitCase(kase)) {
                        const Waits waits = kase != QLatin1String("wire")
                                                ? measureAnswers(tool, map, desk, display,
                                                                 settings.seconds, settings.warmup)
                                                : measureWire(tool, desk, display, settings.seconds,
                                                              settings.warmup);
                        f.waits.ms.insert(f.waits.ms.end(), waits.ms.begin(), waits.ms.end());
                        f.waits.keyMs.insert(f.waits.keyMs.end(), waits.keyMs.begin(),
                                             waits.keyMs.end());
                        f.waits.missed += waits.missed;
                        f.waits.floodMBps.insert(f.waits.floodMBps.end(), waits.floodMBps.begin(),
                                                 waits.floodMBps.end());
                        continue;
                    }
                    const Cell c =
                        measureCpu(tool, desk, settings.tools[which], shape, kase, settings.seconds,
                                   settings.warmup, xPid, settings.shots);
                    if (!c.ok)
                        continue;
                    f.cpu.push_back(c.cpu);
                    f.xCpu.push_back(c.xCpu);
                    f.worst = std::max(f.worst, c.worstWindow);
                }
            }
            printCell(cell, int(settings.tools.size()), settings.report);
            cells.push_back(cell);
        }
    }
    printEnd(settings, cells);
    return 0;
}

// Runs each cell in a child process of its own, `jobs` at a time, and collects their figures.
int runInParallel(const BenchSettings &settings, const QStringList &arguments)
{
    printHeading(settings);
    // The child's arguments: the parent's, but one case and one shape, and lines to read back.
    QStringList common;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        const bool takesValue = a == QLatin1String("--cases") || a == QLatin1String("--shapes") ||
                                a == QLatin1String("--jobs");
        if (takesValue) {
            ++i;
            continue;
        }
        if (a.startsWith(QLatin1String("--cases=")) || a.startsWith(QLatin1String("--shapes=")) ||
            a.startsWith(QLatin1String("--jobs=")))
            continue;
        common << a;
    }
    if (!arguments.join(u' ').contains(QLatin1String("--tools")))
        common << QStringLiteral("--tools") << settings.tools.join(u',');
    std::vector<std::pair<QString, QString>> todo;
    for (const QString &kase : settings.cases)
        for (const QString &shape : settings.shapes)
            todo.emplace_back(kase, shape);
    std::vector<CellFigures> cells;
    std::vector<std::unique_ptr<QProcess>> running;
    size_t next = 0;
    while (next < todo.size() || !running.empty()) {
        while (next < todo.size() && int(running.size()) < settings.jobs) {
            auto child = std::make_unique<QProcess>();
            child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child->setChildProcessModifier(endWithTheBench);
            child->start(QCoreApplication::applicationFilePath(),
                         common + QStringList{QStringLiteral("--cases"), todo[next].first,
                                              QStringLiteral("--shapes"), todo[next].second,
                                              QStringLiteral("--report")});
            running.push_back(std::move(child));
            ++next;
        }
        for (auto it = running.begin(); it != running.end();) {
            QProcess &child = **it;
            if (child.state() != QProcess::NotRunning && !child.waitForFinished(200)) {
                ++it;
                continue;
            }
            std::optional<size_t> reported;
            for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
                const QList<QByteArray> f = line.split('\t');
                if (f.size() < 11 || f[0] != "@cell")
                    continue;
                const QString kase = QString::fromLatin1(f[1]);
                const QString shape = QString::fromLatin1(f[2]);
                auto cell = std::find_if(cells.begin(), cells.end(), [&](const CellFigures &c) {
                    return c.kase == kase && c.shape == shape;
                });
                if (cell == cells.end())
                    cell = cells.insert(cells.end(), CellFigures{kase, shape, {}});
                Figures &figures = cell->tools[f[3].toInt()];
                figures.worst = f[4].toDouble();
                figures.cpu = split(f[5]);
                figures.xCpu = split(f[6]);
                figures.waits.ms = split(f[7]);
                figures.waits.keyMs = split(f[8]);
                figures.waits.missed = f[9].toInt();
                figures.waits.floodMBps = split(f[10]);
                reported = size_t(cell - cells.begin());
            }
            if (reported)
                printCell(cells[*reported], int(settings.tools.size()), false);
            it = running.erase(it);
        }
    }
    // In the order asked for, whatever order the cells ended in.
    std::vector<CellFigures> ordered;
    for (const auto &[kase, shape] : todo)
        for (const CellFigures &cell : cells)
            if (cell.kase == kase && cell.shape == shape)
                ordered.push_back(cell);
    printEnd(settings, ordered);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The controller's process needs no display, nor does a run that leaves the cells to
    // processes of their own.
    int jobs = 1;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--jobs") == 0)
            jobs = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--feed") == 0) {
            const Shape *shape = findShape(QString::fromLatin1(argv[i + 1]));
            double seconds = 60;
            Talk talk;
            for (int j = 1; j < argc; ++j) {
                if (j + 1 < argc && std::strcmp(argv[j], "--seconds") == 0)
                    seconds = std::atof(argv[j + 1]);
                talk.flood = talk.flood || std::strcmp(argv[j], "--flood") == 0;
                talk.marker = talk.marker || std::strcmp(argv[j], "--marker") == 0;
                talk.wholeLines = talk.wholeLines || std::strcmp(argv[j], "--whole-lines") == 0;
                talk.finishLine = talk.finishLine || std::strcmp(argv[j], "--finish-line") == 0;
            }
            QCoreApplication app(argc, argv);
            return shape ? runFeeder(*shape, seconds, talk) : 2;
        }
    }
    if (jobs > 1) {
        QCoreApplication app(argc, argv);
        BenchSettings settings;
        if (!parseSettings(app, &settings))
            return 2;
        return runInParallel(settings, app.arguments());
    }

    XServer x;
    QString error;
    if (!x.start(
            QDir::temp().filePath(QStringLiteral("bench_linerate_xvfb_%1.log").arg(::getpid())),
            &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", x.display().toLocal8Bit());
    QApplication app(argc, argv);
    BenchSettings settings;
    if (!parseSettings(app, &settings))
        return 2;
    return runCells(settings, x.display());
}
