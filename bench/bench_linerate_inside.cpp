// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The program at the line's own rate, where it spends its life: a controller at 115200 baud
// sends at most 11 520 bytes a second. The real main window (offscreen, and on a real X server
// where Xvfb is installed) reads a pseudo-terminal written at exactly that rate in 10 ms
// ticks, for CR LF lines, CR-only lines and text without line breaks. Each run prints the
// process's CPU per second of traffic (the writing thread left out), the X server's, how long
// a byte took from the line to the paint that shows it (median and worst), and the CPU of the
// open, silent program. Runs start with an empty console and after an hour of traffic (the
// hour's bytes fed as fast as the window takes them, then the same paced measurement).
//
// Every run is a child process of its own (the same binary with --child).
//
// Run: build/bench/bench_linerate_inside [--seconds 20] [--idle 5] [--shapes crlf,cr,words]
//      [--hours 0,1] [--platforms offscreen,xvfb]

#include "app/tformprogram.h"
#include "console/consoleview.h"
#include "lineratefigures.h"
#include "link/seriallink.h"
#include "support/childrun.h"
#include "support/consoletext.h"
#include "support/pacedline.h"
#include "support/resources.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPaintEvent>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

// 115200 baud, 8N1: ten bit times a byte.
constexpr double kLineRate = 115200.0 / 10;
// At 11 520 B/s one tick is worth 115.2 bytes, so a tick's share of the rate is not a whole number
// of bytes.
constexpr int kTickMs = 10;
constexpr double kHourBytes = kLineRate * 3600;

// Counts the events the program dispatches and notes every paint of the console's viewport:
// when it ended, and how much of the text it showed.
class LineRateApplication : public QApplication
{
public:
    struct Paint
    {
        // Read from PacedLine's clock once the paint handler has returned, so it can be subtracted
        // directly from the time of a write on the line.
        qint64 ns;
        qint64 shownEnd; // the console's size when the paint showed its end; -1 otherwise
    };

    using QApplication::QApplication;

    // The view is kept as a plain pointer and is touched in notify() only while recording is on.
    // The size callback runs inside notify(), after a paint that reached the end of the text, so
    // it has to stay cheap.
    void watch(ConsoleView *view, std::function<qint64()> size)
    {
        m_view = view;
        m_size = std::move(size);
    }
    void setRecording(bool on) { m_recording = on; }
    qint64 events() const { return m_events; }
    const std::vector<Paint> &paints() const { return m_paints; }
    // A sum of shares, one per recorded paint, not a number of pixels: dividing it by the number
    // of paints gives the mean share of the viewport.
    double paintedArea() const { return m_area; }

    // Every event Qt delivers on the application's thread passes through here, nested ones
    // included, which makes this one place enough both for counting wake-ups and for timing
    // paints. The base class still does the delivery, and its result is returned unchanged.
    bool notify(QObject *receiver, QEvent *event) override
    {
        // Qt calls notify() on whichever thread delivers the event. The counters and the vector
        // have no lock, so events of other threads are passed on without being counted.
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        ++m_events;
        // A scroll area paints its contents on its viewport, so the receiver to look for is the
        // viewport and not the view itself.
        const bool paint = m_recording && m_view && receiver == m_view->viewport() &&
                           event->type() == QEvent::Paint;
        const QRect rect = paint ? static_cast<QPaintEvent *>(event)->rect() : QRect();
        const bool result = QApplication::notify(receiver, event);
        if (paint) {
            // With 100 rows and a page of 30, a first visible row of 70 counts as the end (70 + 30
            // >= 100) and 69 does not. Text shorter than a page always counts. A paint elsewhere
            // in the text is noted with -1, which no write can match.
            const bool atEnd = m_view->firstVisibleRow() + m_view->pageRows() >= m_view->rowCount();
            m_paints.push_back(Paint{PacedLine::monotonicNs(), atEnd ? m_size() : -1});
            const QSize whole = m_view->viewport()->size();
            // The conversion to double comes first, so the division is not an integer one. An
            // 800x300 update of an 800x600 viewport adds 0.5.
            m_area += double(rect.width()) * rect.height() / (whole.width() * whole.height());
        }
        return result;
    }

private:
    ConsoleView *m_view = nullptr;
    std::function<qint64()> m_size;
    bool m_recording = false;
    qint64 m_events = 0;
    std::vector<Paint> m_paints;
    double m_area = 0;
};

// Waits with the event loop running, so that reading, timers and paints carry on; a plain sleep
// would stop the window that is being measured.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds, looking after every received chunk: a polling timer
// of its own would add wake-ups to the very figure being measured.
bool runUntil(SerialLink &link, const std::function<bool()> &done, int timeoutMs)
{
    // `done` is otherwise tested only when a chunk arrives. If it holds already and the line is
    // silent, the loop would sit until the timeout.
    if (done())
        return true;
    QEventLoop loop;
    const QMetaObject::Connection check =
        QObject::connect(&link, &SerialLink::received, &loop, [&] {
            if (done())
                loop.quit();
        });
    // Exit code 1 tells a timeout from the quit() above, which ends the loop with 0. The loop is
    // the timer's context object, so a timer still pending when this function returns dies with
    // it.
    QTimer::singleShot(timeoutMs, &loop, [&] { loop.exit(1); });
    const bool reached = loop.exec() == 0;
    QObject::disconnect(check);
    // After a timeout the condition gets a last look, as it may have come true without another
    // chunk to trigger the test.
    return reached || done();
}

struct ChildOptions
{
    QByteArray shape;
    // 0 leaves out the feeding stage, and the measurement starts on an empty console.
    qint64 fillBytes = 0;
    double seconds = 20;
    double idleSeconds = 5;
    // Stays 0 when the parent passes no --x-pid. A negative CPU reading for this process is
    // carried on as -1 and printed as "-".
    qint64 xServerPid = 0;
};

// One measured run, in a fixed order: open the port through the window, feed the earlier traffic,
// measure silence twice, pace the line, then match writes to paints. Returns 2 when the set-up
// fails, 3 when bytes do not arrive in time, and 0 once the figures are printed for the parent to
// parse.
int runChild(LineRateApplication &app, const ChildOptions &options)
{
    // The result of findShape() is dereferenced unchecked: main() has to reject unknown shapes
    // before it calls this function.
    PacedLine line(pattern(*findShape(QString::fromLatin1(options.shape))));
    if (!line.isOpen()) {
        std::fprintf(stderr, "pseudo-terminal: %s\n", qPrintable(line.error()));
        return 2;
    }
    auto window = std::make_unique<TFormProgram>();
    auto *view = window->findChild<ConsoleView *>(QStringLiteral("Memo"));
    auto *pages = window->findChild<QTabWidget *>(QStringLiteral("PageControl"));
    // Brings the tab page holding the console to the front. Widgets on a hidden page get no paint
    // events, and every write would then count as unpainted.
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->isAncestorOf(view))
            pages->setCurrentIndex(i);
    window->show();
    // The port is typed and opened through the window's own controls, so the run goes through the
    // same path as a user's click.
    window->findChild<QComboBox *>(QStringLiteral("ComBox"))->setEditText(line.slavePath());
    auto *openButton = window->findChild<QPushButton *>(QStringLiteral("OpenComBtn"));
    openButton->click();
    // Where a click on the button leaves the keyboard focus.
    openButton->setFocus(Qt::MouseFocusReason);
    if (!window->link().isOpen()) {
        std::fprintf(stderr, "the window did not open %s\n", qPrintable(line.slavePath()));
        return 2;
    }
    TFormProgram *w = window.get();
    const auto size = [w] { return qint64(w->consoleBuffer().size()); };
    app.watch(view, size);

    LineRateFigures f;
    if (options.fillBytes > 0) {
        line.fill(options.fillBytes);
        // The limit is ten minutes. The test is on the console's size and not on what was written,
        // so the paced part starts with the text already in place.
        if (!runUntil(
                w->link(), [&] { return size() >= options.fillBytes; }, 600000)) {
            std::fprintf(stderr, "the hour's bytes did not arrive (%lld of %lld)\n",
                         static_cast<long long>(size()), static_cast<long long>(options.fillBytes));
            return 3;
        }
        line.wait();
    }
    // Gives the paints and timers left over from showing the window and from the feeding a second
    // to finish, so that they do not end up in the silent figures.
    settle(1000);
    f.consoleBytesBefore = double(size());

    // Open and silent: CPU a second, the X server's, events a second.
    const auto idle = [&] {
        // All figures are differences between two readings divided by the time that really passed,
        // not by the time asked for, since the settle can overrun.
        const qint64 eventsBefore = app.events();
        const double cpuBefore = Resources::cpuSeconds();
        const double xBefore = Resources::processCpuSeconds(options.xServerPid);
        const qint64 start = PacedLine::monotonicNs();
        settle(int(options.idleSeconds * 1000));
        const double seconds = double(PacedLine::monotonicNs() - start) / 1e9;
        // The settle's own timer and quit are two of the events.
        return std::tuple{
            (Resources::cpuSeconds() - cpuBefore) / seconds,
            xBefore < 0 ? -1
                        : (Resources::processCpuSeconds(options.xServerPid) - xBefore) / seconds,
            double(app.events() - eventsBefore - 2) / seconds, seconds};
    };
    // The first pass has the focus on the open button. The second has it in the command line and
    // keeps only the CPU and the event rate, so the difference between the two is the cost of that
    // focus. The focus then goes back to the button, to keep the caret out of the paced figures.
    std::tie(f.idleCpu, f.idleXServerCpu, f.idleEvents, f.idleSeconds) = idle();
    auto *commandLine = window->findChild<QComboBox *>(QStringLiteral("ComboBox"));
    commandLine->setFocus(Qt::MouseFocusReason);
    std::tie(f.caretCpu, std::ignore, f.caretEvents, std::ignore) = idle();
    openButton->setFocus(Qt::MouseFocusReason);

    // At the line's rate.
    qint64 chunks = 0;
    // Connected only now, so the chunks of the feeding stage are not counted.
    QObject::connect(&w->link(), &SerialLink::received, w, [&chunks] { ++chunks; });
    const qint64 before = size();
    // For 20 s this is 230 400 bytes beyond what the console already holds.
    const qint64 target = before + qint64(kLineRate * options.seconds);
    // Recording and the starting readings come before pace(), so the first write and its paint
    // fall inside the measured span.
    app.setRecording(true);
    const double cpuBefore = Resources::cpuSeconds();
    const double xBefore = Resources::processCpuSeconds(options.xServerPid);
    const qint64 start = PacedLine::monotonicNs();
    line.pace(kLineRate, kTickMs, options.seconds);
    // The limit is the traffic's own length plus 30 s, so 50 s for a run of 20 s.
    if (!runUntil(
            w->link(), [&] { return size() >= target; }, int(options.seconds * 1000) + 30000)) {
        std::fprintf(stderr, "stuck at %lld of %lld bytes\n", static_cast<long long>(size()),
                     static_cast<long long>(target));
        return 3;
    }
    // The last frame.
    settle(100);
    // Taken after the 100 ms settle, so a run of 20 s is divided by a little over 20.1 s. The CPU
    // spent on the last frame is in the figures, and so is its time.
    const qint64 end = PacedLine::monotonicNs();
    // The writer has to be finished before its CPU time and its list of writes are read below.
    line.wait();
    app.setRecording(false);
    f.seconds = double(end - start) / 1e9;
    // The writing thread belongs to this process, so its time is taken off the total. With 0.35 s
    // in all, 0.05 s of it the writer's, over 20 s, the share is 0.3 / 20 = 1.5%.
    f.cpu = (Resources::cpuSeconds() - cpuBefore - double(line.cpuNs()) / 1e9) / f.seconds;
    f.xServerCpu =
        xBefore < 0 ? -1 : (Resources::processCpuSeconds(options.xServerPid) - xBefore) / f.seconds;
    f.bytes = double(size() - before);
    f.chunks = double(chunks);
    const std::vector<LineRateApplication::Paint> &paints = app.paints();
    f.paints = double(paints.size());
    f.paintedShare = paints.empty() ? 0 : app.paintedArea() / double(paints.size());

    // Each write against the first later paint that showed its last byte.
    std::vector<double> delays;
    qint64 unpainted = 0;
    // Writes and paints are both in order of time, so one forward pass is enough: a paint too
    // early, or showing too little, for one write is of no use to a later one either. The iterator
    // stays on a match, because one paint can show several writes. Writes at 0, 10 and 20 ms first
    // shown at 30 ms give delays of 30, 20 and 10 ms.
    auto paint = paints.begin();
    for (const PacedLine::Write &write : line.writes()) {
        // Turns a position on the line into one in the console. The fed bytes are taken off and
        // the console's real size at the start is added, so text in the console beyond the fed
        // bytes does not shift the match. With 1000 bytes fed, 1040 in the console and a write
        // ending at 1115, the paint must show 1155.
        const qint64 writeEnd = before + write.end - options.fillBytes;
        while (paint != paints.end() && (paint->ns < write.ns || paint->shownEnd < writeEnd))
            ++paint;
        // With the paints used up, this write and all later ones are counted as lost and add no
        // delay.
        if (paint == paints.end()) {
            ++unpainted;
            continue;
        }
        delays.push_back(double(paint->ns - write.ns) / 1e6);
    }
    std::sort(delays.begin(), delays.end());
    if (!delays.empty()) {
        // Plain indices into the sorted list: of 2000 delays, the 1000th, the 1800th (counted from
        // 0) and the last. A single delay serves as all three. With none at all, the fields keep
        // their defaults.
        f.delayMedianMs = delays[delays.size() / 2];
        f.delayP90Ms = delays[delays.size() * 9 / 10];
        f.delayMaxMs = delays.back();
    }
    f.unpainted = double(unpainted);
    // The port is closed while `chunks` still exists: it is declared after `window` and so
    // destroyed before it, and the handler connected above refers to it.
    window->link().close();
    ChildRun::printResult(f.toText());
    return 0;
}

// ---- the parent --------------------------------------------------------------------------

// An X server of our own for the runs on a real one.
class XServer
{
public:
    // Asks the server to end and gives it five seconds. If it is still running after that,
    // QProcess's own destructor kills it.
    ~XServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(5000);
        }
    }

    // Takes the first free display from :90 to :139. False means that Xvfb is not installed, did
    // not start, showed no socket in time or found no free number; the caller then skips the
    // platform.
    bool start()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (program.isEmpty())
            return false;
        for (int display = 90; display < 140; ++display) {
            // Either a socket or a lock file marks a number as taken, so a server that is already
            // running is left alone.
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)) ||
                QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
                continue;
            // -noreset matters here: each run is a client that connects and leaves, and an X
            // server otherwise resets itself when its last client goes.
            m_process.start(program, {QStringLiteral(":%1").arg(display), QStringLiteral("-screen"),
                                      QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                      QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                      QStringLiteral("-noreset")});
            if (!m_process.waitForStarted())
                return false;
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
            // A started process is not yet a server that can be reached. Its socket is polled for
            // up to 100 x 50 ms, five seconds, so that the first child has something to connect
            // to.
            for (int i = 0; i < 100 && !QFile::exists(socket); ++i)
                QThread::msleep(50);
            if (!QFile::exists(socket))
                return false;
            m_display = QStringLiteral(":%1").arg(display);
            return true;
        }
        return false;
    }

    QString display() const { return m_display; }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QString m_display;
};

struct Platform
{
    QString name;
    qint64 xServerPid = 0;
};

// A negative share stands for "not measured" and prints as "-"; 0.0123 prints as "1.23%".
QString percent(double share)
{
    return share < 0 ? QStringLiteral("-") : QString::number(share * 100, 'f', 2) + u'%';
}

// The column widths repeat those of the header format in main(), so a change to one needs the same
// change in the other.
void printRow(const QString &platform, const Shape &shape, bool hour, const LineRateFigures &f)
{
    std::printf("%-9s %-6s %-10s | %7s %7s | %7.1f %7.1f %6.2f | %7.1f %7.1f %7.1f %4.0f | "
                "%7s %7s %6.1f | %7s %6.1f\n",
                qPrintable(platform), shape.name, hour ? "after 1 h" : "start",
                qPrintable(percent(f.cpu)), qPrintable(percent(f.xServerCpu)), f.chunks / f.seconds,
                f.paints / f.seconds, f.paintedShare, f.delayMedianMs, f.delayP90Ms, f.delayMaxMs,
                f.unpainted, qPrintable(percent(f.idleCpu)), qPrintable(percent(f.idleXServerCpu)),
                f.idleEvents, qPrintable(percent(f.caretCpu)), f.caretEvents);
    // A run takes a good while. Flushing makes each row show up as it is finished, even when the
    // output goes to a pipe or a file.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // The platform plugin is chosen when the application object is constructed, so this has to
    // come first. A child finds the variable already set by its parent and keeps that value.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    LineRateApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The main window fed at 11 520 B/s: CPU, paint delay, idle CPU."));
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Seconds of paced traffic a run (20)."),
                                           QStringLiteral("s"), QStringLiteral("20"));
    const QCommandLineOption idleOption(
        QStringLiteral("idle"), QStringLiteral("Seconds the open port stays silent first (5)."),
        QStringLiteral("s"), QStringLiteral("5"));
    const QCommandLineOption shapesOption(
        QStringLiteral("shapes"),
        QStringLiteral("Line shapes, comma-separated: crlf, cr, words, solid (crlf,cr,words)."),
        QStringLiteral("list"), QStringLiteral("crlf,cr,words"));
    const QCommandLineOption hoursOption(
        QStringLiteral("hours"),
        QStringLiteral("Hours of traffic fed before the measurement, comma-separated (0,1)."),
        QStringLiteral("list"), QStringLiteral("0,1"));
    const QCommandLineOption platformsOption(
        QStringLiteral("platforms"),
        QStringLiteral("offscreen and/or xvfb (a real X server, when Xvfb is installed) "
                       "(offscreen,xvfb)."),
        QStringLiteral("list"), QStringLiteral("offscreen,xvfb"));
    // The three hidden options are how the parent hands a run to its child; --child also decides
    // which of the two roles this process plays.
    QCommandLineOption childOption(QStringLiteral("child"), QStringLiteral("internal"),
                                   QStringLiteral("shape"));
    childOption.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption fillOption(QStringLiteral("fill"), QStringLiteral("internal"),
                                  QStringLiteral("bytes"));
    fillOption.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption xPidOption(QStringLiteral("x-pid"), QStringLiteral("internal"),
                                  QStringLiteral("pid"));
    xPidOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({secondsOption, idleOption, shapesOption, hoursOption, platformsOption,
                       childOption, fillOption, xPidOption});
    parser.process(app);

    if (parser.isSet(childOption)) {
        ChildOptions options;
        options.shape = parser.value(childOption).toLatin1();
        options.fillBytes = parser.value(fillOption).toLongLong();
        options.seconds = parser.value(secondsOption).toDouble();
        options.idleSeconds = parser.value(idleOption).toDouble();
        options.xServerPid = parser.value(xPidOption).toLongLong();
        // runChild() relies on both: it dereferences the shape it looks up, and it needs a stretch
        // of traffic to measure.
        if (!findShape(QString::fromLatin1(options.shape)) || options.seconds <= 0)
            return 2;
        return runChild(app, options);
    }

    std::vector<const Shape *> shapes;
    // The whole list is checked before any run starts, so a mistyped name ends the program at once
    // and not after minutes of measuring.
    for (const QString &name : parser.value(shapesOption).split(u',', Qt::SkipEmptyParts)) {
        const Shape *shape = findShape(name);
        if (!shape) {
            std::fprintf(stderr, "unknown shape %s\n", qPrintable(name));
            return 2;
        }
        shapes.push_back(shape);
    }
    std::vector<double> hours;
    for (const QString &h : parser.value(hoursOption).split(u',', Qt::SkipEmptyParts))
        hours.push_back(h.toDouble());

    std::printf("The main window at the line's rate, %.0f B/s in %d ms ticks, %s s a run after "
                "%s s open and silent; %d cores, load average %s.\n",
                kLineRate, kTickMs, qPrintable(parser.value(secondsOption)),
                qPrintable(parser.value(idleOption)), QThread::idealThreadCount(),
                qPrintable(Resources::loadAverage()));
    std::printf("CPU: the program's process per second of traffic (the writing thread left "
                "out); X: the X server's; area: the share of the viewport a paint covers; "
                "delay: a write on the line to the paint showing its last byte; lost: writes "
                "no paint showed; idle: open and silent, the focus on the open button; caret: "
                "the same with the focus in the command line, its caret blinking.\n\n");
    const char *header = "%-9s %-6s %-10s | %7s %7s | %7s %7s %6s | %7s %7s %7s %4s | %7s %7s "
                         "%6s | %7s %6s\n";
    std::printf(header, "platform", "shape", "console", "CPU", "X", "chunk/s", "paint/s", "area",
                "d.med", "d.p90", "d.max", "lost", "idle", "idle X", "ev/s", "caret", "ev/s");
    std::printf(header, "", "", "", "", "", "", "", "", "ms", "ms", "ms", "", "", "", "", "", "");

    const QStringList childOptions{QStringLiteral("--seconds"), parser.value(secondsOption),
                                   QStringLiteral("--idle"), parser.value(idleOption)};
    // The loop changes the variable for its children and puts this value back after each platform.
    const QByteArray ownPlatform = qgetenv("QT_QPA_PLATFORM");
    for (const QString &platform : parser.value(platformsOption).split(u',', Qt::SkipEmptyParts)) {
        // Lives for one pass of the loop, so the server outlasts all the runs of its platform and
        // is stopped before the next platform begins.
        std::unique_ptr<XServer> x;
        QStringList extra;
        if (platform == QLatin1String("xvfb")) {
            x = std::make_unique<XServer>();
            if (!x->start()) {
                std::printf("xvfb: no X server could be started; skipped\n");
                continue;
            }
            // These reach the child processes through the inherited environment. This process has
            // its own platform plugin loaded already and is not affected.
            qputenv("QT_QPA_PLATFORM", "xcb");
            qputenv("DISPLAY", x->display().toLocal8Bit());
            extra = {QStringLiteral("--x-pid"), QString::number(x->pid())};
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        for (const Shape *shape : shapes) {
            for (double h : hours) {
                const qint64 fill = qint64(h * kHourBytes);
                const std::optional<QByteArray> result =
                    ChildRun::run(QStringList{QStringLiteral("--child"), QLatin1String(shape->name),
                                              QStringLiteral("--fill"), QString::number(fill)} +
                                  childOptions + extra);
                // A child that gives no result and one whose output cannot be parsed end the same
                // way: a "failed" row, after which the remaining runs go on.
                const std::optional<LineRateFigures> f =
                    result ? LineRateFigures::fromText(*result) : std::nullopt;
                if (!f) {
                    std::printf("%-9s %-6s %g h: failed\n", qPrintable(platform), shape->name, h);
                    continue;
                }
                printRow(platform, *shape, h > 0, *f);
            }
        }
        qputenv("QT_QPA_PLATFORM", ownPlatform);
    }
    // The talk is read in frames of 80 ms: its delay is half a frame at the median. An answer
    // to a command is read and painted as it comes; bench_linerate --cases answer times it.
    std::printf("\nTargets: CPU <= 1.50%% for every shape, flat after an hour; delay within a "
                "frame of reading (80 ms); idle 0.00%%.\n");
    return 0;
}
