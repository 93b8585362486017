// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The console on the real receive path: a pseudo-terminal written from the controller's side,
// the main window's serial link reading it, the console buffer, the reply scanner and the
// console view, all offscreen in one process as in the program. For each line shape and
// console size it prints the sustained ingest rate, the cost of one received chunk near the
// start and near the end, the resident memory per console byte above the empty program, and
// the time to paint the viewport after a jump to a random place. The same is done, at sizes
// where it finishes, for a plain QPlainTextEdit console fed by its own QSerialPort: the
// yardstick for the ratios.
//
// Every run is a child process of its own (the same binary with --child), so each resident
// figure starts from a fresh heap and no run inherits the allocator's history of another.
//
// Run: build/bench/bench_receive [--sizes 10,100,1000] [--shapes crlf,cr,words]
//      [--baseline-lines MB] [--baseline-nobreak MB] [--floor-size MB] [--jumps N]
//      [--same-thread]

#include "app/tformprogram.h"
#include "console/consoleview.h"
#include "receivefigures.h"
#include "support/childrun.h"
#include "support/chunkrecorder.h"
#include "support/consoletext.h"
#include "support/linefloor.h"
#include "support/linewriter.h"
#include "support/paintafterjumps.h"
#include "support/plaintextconsole.h"
#include "support/resources.h"
#include "support/timedapplication.h"

#include <QComboBox>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace {

// 115200 baud, 8N1: ten bit times a byte.
constexpr double kLineRate = 115200.0 / 10;
// The windows compared: chunks received while the console held 1 to 3 MB, and the last 2 MB
// (proportionally less in shorter runs).
constexpr qint64 kStartWindowFrom = 1000 * 1000;
// Sizes here are decimal megabytes, as in the command-line options and the rates; MiB (1048576
// bytes) is used for the memory figures.
constexpr qint64 kWindowBytes = 2 * 1000 * 1000;
// A run that makes no progress for this long is reported as stuck.
constexpr int kStallMs = 30000;

// ---- the data ----------------------------------------------------------------------------

// ---- one run, in the child ---------------------------------------------------------------

// What a run feeds: the program's console, the QPlainTextEdit yardstick, or the bare line.
enum class Target
{
    // The numeric order matters: findTarget() casts an index of kTargetNames to a Target and run()
    // indexes the names by Target, so a new value needs its name at the same position.
    Console,
    PlainText,
    Floor,
};

const char *const kTargetNames[] = {"console", "plaintext", "floor"};

// Turns the --child argument back into a Target by its position in kTargetNames. An unknown name
// gives no value, and main() then ends the child with status 2.
std::optional<Target> findTarget(const QString &name)
{
    for (int i = 0; i < int(std::size(kTargetNames)); ++i)
        if (name == QLatin1String(kTargetNames[i]))
            return Target(i);
    return std::nullopt;
}

// The shape has to be set and the total positive before runChild() gets these, since it
// dereferences the shape without a check; main() tests both.
struct RunOptions
{
    Target target = Target::Console;
    const Shape *shape = nullptr;
    qint64 total = 0;
    int jumps = 50;
    bool sameThread = false;
};

// What a console under test offers the run.
struct Console
{
    // Bytes taken in so far. The stall check polls it during the run, and the final figures are
    // divided by it.
    std::function<qint64()> size;
    // Stays null for the bare line, which has nothing to paint, and the paint timing is then
    // skipped.
    QAbstractScrollArea *view = nullptr;
};

// Runs the event loop for a while (the display catches up, the port settles).
void settle(int ms)
{
    // A nested event loop rather than a sleep, so timers, repaints and port notifications are
    // handled while the time passes.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Builds the console chosen by the target, feeds it the pattern through the pseudo-terminal until
// the total has arrived, and prints the figures as text for the parent. Returns 0 on success, 2
// when the terminal or the console could not be opened, and 3 when the data stopped coming.
int runChild(const RunOptions &options)
{
    using Work = TimedApplication::Work;
    TimedApplication *app = TimedApplication::instance();
    // Created first because the consoles below need its slave path to open. It is also destroyed
    // after them, as locals go in reverse order. Nothing is asked of it until start(), so the
    // setup can take its time.
    LineWriter pty(options.sameThread, pattern(*options.shape), options.total);
    if (!pty.isOpen()) {
        std::fprintf(stderr, "pseudo-terminal: %s\n", qPrintable(pty.error()));
        return 2;
    }
    app->setWriter(pty.object());

    // One of these three is filled, according to the target. The rest of the run reaches it
    // through console and watchChunks, so the measuring code is the same for all of them.
    std::unique_ptr<TFormProgram> window;
    std::unique_ptr<PlainTextConsole> plain;
    std::unique_ptr<LineFloor> floor;
    Console console;
    // Installs a callback taking the offset at which a chunk begins in the console and its length
    // in bytes. Their sum is what the console holds after that chunk, which is how the end of the
    // run is found.
    std::function<void(std::function<void(qint64, qint64)>)> watchChunks;

    if (options.target == Target::Console) {
        window = std::make_unique<TFormProgram>();
        console.view = window->findChild<ConsoleView *>(QStringLiteral("Memo"));
        // The console's own page in front: the view draws while data arrives, as it does
        // for a user watching it.
        auto *pages = window->findChild<QTabWidget *>(QStringLiteral("PageControl"));
        // The page is found by asking which one contains the view, so the benchmark does not
        // depend on the order or the titles of the tabs.
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(console.view))
                pages->setCurrentIndex(i);
        window->show();
        // Opened as the user does it: the device path typed into the port box, then the button.
        window->findChild<QComboBox *>(QStringLiteral("ComBox"))->setEditText(pty.slavePath());
        // click() runs the button's handler before returning, so the link and the status label can
        // be checked straight away.
        window->findChild<QPushButton *>(QStringLiteral("OpenComBtn"))->click();
        const QString status = window->findChild<QLabel *>(QStringLiteral("Status"))->text();
        // The status is compared with the literal text of the user interface, so rewording that
        // label makes each console run end here with status 2.
        if (!window->link().isOpen() || status != QStringLiteral("Status: połączono")) {
            std::fprintf(stderr, "the window did not open %s (status \"%s\")\n",
                         qPrintable(pty.slavePath()), qPrintable(status));
            return 2;
        }
        TFormProgram *w = window.get();
        console.size = [w] { return qint64(w->consoleBuffer().size()); };
        watchChunks = [w](std::function<void(qint64, qint64)> f) {
            // Connected after the window's own handler, so it sees each chunk stored.
            QObject::connect(&w->link(), &SerialLink::received, w, [w, f](const QByteArray &chunk) {
                // The buffer already holds the chunk at this point, so its start is the size minus
                // the chunk: 1,004,096 bytes stored after a chunk of 4,096 gives offset 1,000,000.
                // Connected earlier than the window's own handler, this would come out one chunk
                // too low.
                f(w->consoleBuffer().size() - chunk.size(), chunk.size());
            });
        };
    } else if (options.target == Target::PlainText) {
        plain = std::make_unique<PlainTextConsole>();
        plain->show();
        if (!plain->open(pty.slavePath())) {
            std::fprintf(stderr, "could not open %s\n", qPrintable(pty.slavePath()));
            return 2;
        }
        PlainTextConsole *p = plain.get();
        console.size = [p] { return p->received(); };
        console.view = p;
        watchChunks = [p](std::function<void(qint64, qint64)> f) { p->setChunkHook(std::move(f)); };
    } else {
        // The bare line leaves console.view null, so its figures carry neither paint times nor
        // view memory.
        floor = std::make_unique<LineFloor>();
        if (!floor->open(pty.slavePath())) {
            std::fprintf(stderr, "could not open %s\n", qPrintable(pty.slavePath()));
            return 2;
        }
        LineFloor *f = floor.get();
        console.size = [f] { return f->received(); };
        watchChunks = [f](std::function<void(qint64, qint64)> g) { f->setChunkHook(std::move(g)); };
    }

    // Everything the run itself needs is allocated before the base is taken.
    const qint64 startFrom = std::min(kStartWindowFrom, options.total / 10);
    // For 10 MB the windows are 1 to 3 MB and 8 to 10 MB. For 2 MB the start shrinks to 0.2 to 0.7
    // MB, and the end, which would begin at 0, is pushed up to 0.7 MB by the max below, so the two
    // never overlap.
    const qint64 startTo = std::min(startFrom + kWindowBytes, options.total / 4 + startFrom);
    const qint64 endFrom = std::max(startTo, options.total - kWindowBytes);
    ChunkRecorder recorder(options.total, {{startFrom, startTo}, {endFrom, options.total}});
    QEventLoop loop;
    // Negative means not finished. The time is taken at the first chunk that reaches the total,
    // and the test on it keeps a later chunk from overwriting it.
    qint64 doneNs = -1;
    qint64 lastProgressNs = 0;
    qint64 lastSize = 0;
    watchChunks([&](qint64 offset, qint64 bytes) {
        recorder.chunk(offset, bytes);
        // Tested with >= because chunk boundaries need not fall on the total. The time is read
        // before quit(), so what the loop still does before it returns is not counted in the rate.
        if (offset + bytes >= options.total && doneNs < 0) {
            doneNs = recorder.now();
            loop.quit();
        }
    });
    app->setReceiveHook([&](qint64 ns, qint64 cpuNs) { recorder.notification(ns, cpuNs); });
    QTimer stallCheck;
    stallCheck.setInterval(1000);
    QObject::connect(&stallCheck, &QTimer::timeout, &loop, [&] {
        // Progress is any change of size between two ticks a second apart. The time of the last
        // change starts at 0, so the first byte gets the same 30 seconds as any later one.
        const qint64 size = console.size();
        if (size != lastSize) {
            lastSize = size;
            lastProgressNs = recorder.now();
        } else if (recorder.now() - lastProgressNs > qint64(kStallMs) * 1000000) {
            std::fprintf(stderr, "stuck at %lld of %lld bytes\n", static_cast<long long>(size),
                         static_cast<long long>(options.total));
            // The non-zero code makes runChild() return 3 without printing a result, so no
            // half-finished run gets into the tables.
            loop.exit(1);
        }
    });

    // Showing the window and opening the port leave work in the event queue. It is let through
    // first, so that its memory counts as base and not as cost of the console's bytes.
    settle(300);
    const double baseMiB = Resources::residentMiB();

    const double cpuBefore = Resources::cpuSeconds();
    // RUSAGE_THREAD covers the calling thread alone, here the window's, while the figure above is
    // for the whole process, including the writer when it has a thread of its own.
    const double threadCpuBefore = Resources::cpuSeconds(RUSAGE_THREAD);
    // Recording, the recorder's clock and the stall timer are all running before the writer is
    // started, so the first chunk cannot arrive unmeasured.
    app->setRecording(true);
    recorder.start();
    stallCheck.start();
    pty.start();
    const int exitCode = loop.exec();
    app->setRecording(false);
    stallCheck.stop();
    if (exitCode != 0)
        return 3;
    recorder.finish(doneNs, Resources::threadCpuNs());
    const double cpu = Resources::cpuSeconds() - cpuBefore;
    const double threadCpu = Resources::cpuSeconds(RUSAGE_THREAD) - threadCpuBefore;
    // Up to the chunk that completed the total, not up to the return of the event loop.
    const double seconds = double(doneNs) / 1e9;

    settle(100); // the last display sync
    // Read before the paint timing further down, so memory touched by jumping about the console is
    // not charged to receiving it.
    const double rssMiB = Resources::residentMiB();
    const double peakMiB = Resources::peakResidentMiB();

    ReceiveFigures r;
    // The console's own count, not the requested total, so rates and bytes of memory per byte
    // refer to what it really took in.
    const qint64 total = console.size();
    r.bytes = total;
    r.seconds = seconds;
    r.rate = double(total) / seconds;
    // Processor seconds per second of run for the whole process. With several threads it can pass
    // 1: 1.5 is printed as 150%.
    r.cpu = cpu / seconds;
    // Divides by the processor time of the window's thread instead of elapsed time, so waiting for
    // the line does not lower it. It can therefore be higher than the plain rate.
    r.cpuRate = double(total) / threadCpu;
    r.chunks = recorder.chunks();
    r.baseMiB = baseMiB;
    r.rssMiB = rssMiB;
    r.peakMiB = peakMiB;
    // The growth in MiB turned into bytes and spread over the console: from 50 to 65 MiB for
    // 10,000,000 bytes is 15 * 1048576 / 10000000, about 1.57 bytes per byte.
    r.rssPerByte = (rssMiB - baseMiB) * 1048576 / double(total);
    // Fraction of the run's elapsed time spent in one kind of work; printRun() multiplies it by
    // 100.
    const auto share = [&](Work work) { return double(app->nanoseconds(work)) / 1e9 / seconds; };
    r.shareReceive = share(Work::Receive);
    r.shareWrite = share(Work::Write);
    r.shareDisplay = share(Work::Display);
    r.shareOther = share(Work::Other);
    r.displayEvents = app->events(Work::Display);

    r.start = recorder.window(startFrom, startTo);
    r.end = recorder.window(endFrom, options.total);
    r.all = recorder.window(0, total);
    // The middle of each window in MB, used as its position on the size axis. For a 10 MB run
    // these are 2 and 9; baselineChunkUsAt() draws its line through these points.
    r.startAtMb = double(startFrom + startTo) / 2 / 1e6;
    r.endAtMb = double(endFrom + total) / 2 / 1e6;

    // The jumps come after the receive figures have been read, so painting them adds nothing to
    // the rate, the shares or the resident size.
    if (console.view)
        r.paint = paintAfterJumps(console.view, options.jumps);
    if (window) {
        auto *view = static_cast<ConsoleView *>(console.view);
        // The buffer is reported by capacity, not size, because spare room from growing is
        // allocated as well.
        r.view = ViewMemory{view->rowCount(), view->indexMemoryUsage(),
                            qint64(window->consoleBuffer().data().capacity()),
                            window->lineTimes().memoryUsage()};
        // Closed while the recorder and the loop, which the chunk callback refers to, are still in
        // scope.
        window->link().close();
    }
    ChildRun::printResult(r.toText());
    return 0;
}

// ---- the parent: runs and tables ---------------------------------------------------------

// Options every child gets: the number of jumps, where the line writer runs.
QStringList g_childOptions;

std::optional<ReceiveFigures> run(Target target, const Shape &shape, qint64 total)
{
    // The child is told its target, shape and size in the hidden options that main() parses, and
    // answers with the text made by ReceiveFigures::toText(). A new per-run setting has to be
    // added to these arguments or to g_childOptions to reach the child.
    const std::optional<QByteArray> result = ChildRun::run(
        QStringList{QStringLiteral("--child"), QLatin1String(kTargetNames[int(target)]),
                    QStringLiteral("--shape"), QLatin1String(shape.name), QStringLiteral("--bytes"),
                    QString::number(total)} +
        g_childOptions);
    if (!result)
        return std::nullopt;
    return ReceiveFigures::fromText(*result);
}

// Decimal units with four significant digits: 2,500,000 reads "2.5 MB" and 250,000 reads "250 kB".
// The unit is chosen before rounding, so 999,999 still comes out in kB, as "1000 kB".
QString megabytes(double bytes)
{
    if (bytes >= 1e9)
        return QStringLiteral("%1 GB").arg(bytes / 1e9, 0, 'g', 4);
    if (bytes >= 1e6)
        return QStringLiteral("%1 MB").arg(bytes / 1e6, 0, 'g', 4);
    return QStringLiteral("%1 kB").arg(bytes / 1e3, 0, 'g', 4);
}

void printRun(const char *who, const ReceiveFigures &f)
{
    std::printf("  %-14s %9s: %7.2f MB/s (%5.0f x line rate) in %6.2f s; %7.2f MB per CPU "
                "second of the window's thread; process CPU %3.0f%%; %lld chunks\n",
                who, qPrintable(megabytes(double(f.bytes))), f.rate / 1e6, f.rate / kLineRate,
                f.seconds, f.cpuRate / 1e6, f.cpu * 100, static_cast<long long>(f.chunks));
    // The pairs hold pointers into f, so the start and end windows go through one format string
    // without being copied.
    for (const auto &[w, atMb] : {std::pair{&f.start, f.startAtMb}, std::pair{&f.end, f.endAtMb}})
        std::printf(
            "      a chunk near %7.1f MB, handler: median %6.1f us CPU, %6.1f us wall (mean "
            "%6.1f us wall, max %6.0f us; %5.0f B a chunk); all the thread's work per "
            "chunk: %6.1f us CPU, %6.1f us wall\n",
            atMb, w->medianChunkCpuUs, w->medianChunkUs, w->chunkUs, w->maxChunkUs, w->chunkBytes,
            w->cpuChunkUs, w->wallChunkUs);
    std::printf("      the costliest chunk of the run: %.0f us in the handler\n", f.all.maxChunkUs);
    std::printf("      window thread's time: receive %.0f%%, line writes %.0f%%, display %.0f%% "
                "(%lld timer/paint events), other %.0f%%\n",
                f.shareReceive * 100, f.shareWrite * 100, f.shareDisplay * 100,
                static_cast<long long>(f.displayEvents), f.shareOther * 100);
    std::printf("      resident: base %.1f MiB, after %.1f MiB (peak %.1f): %.3f B per console "
                "byte",
                f.baseMiB, f.rssMiB, f.peakMiB, f.rssPerByte);
    // Optional parts are printed when the child sent them: the view's memory comes from runs of
    // the program's console, paint times from runs that had a view.
    if (f.view)
        std::printf("; row index %.1f MiB for %lld rows; buffer capacity %.1f MiB; line times "
                    "%.1f MiB (in the resident figure)",
                    double(f.view->indexBytes) / 1048576, static_cast<long long>(f.view->rows),
                    double(f.view->bufferCapacity) / 1048576,
                    double(f.view->lineTimesBytes) / 1048576);
    std::printf("\n");
    if (f.paint)
        std::printf("      paint after a jump: median %.3f ms, max %.3f ms (first %.3f ms)\n",
                    f.paint->medianMs, f.paint->maxMs, f.paint->firstMs);
    // Large runs take long. Flushing shows the finished ones at once, even when the output goes to
    // a file or a pipe.
    std::fflush(stdout);
}

const char *verdict(bool met)
{
    return met ? "met" : "NOT MET";
}

struct ShapeRuns
{
    const Shape *shape;
    std::optional<ReceiveFigures> baseline;
    // In ascending size, because main() sorts the sizes first. Skipped and failed runs are left
    // out, so the front is the smallest one that completed, which printSummary() uses as its
    // reference.
    std::vector<std::pair<qint64, ReceiveFigures>> runs; // by size
};

QString duration(double us)
{
    if (us >= 1e6)
        return QStringLiteral("%1 s").arg(us / 1e6, 0, 'f', 1);
    if (us >= 1e3)
        return QStringLiteral("%1 ms").arg(us / 1e3, 0, 'f', 1);
    return QStringLiteral("%1 us").arg(us, 0, 'f', 0);
}

// The QPlainTextEdit console's chunk cost as a straight line through its two windows, per
// byte of chunk so that windows with different chunk sizes compare; a guess at what a chunk
// of the same size would cost at `mb` megabytes. Zero when no growth was measured.
double baselineChunkUsAt(const ReceiveFigures &b, double mb)
{
    // Growth in ns per byte for each further MB. With 100 ns at 0.45 MB and 200 ns at 1.35 MB it
    // is about 111, so 10 MB is put at 200 + 111.1 * 8.65, about 1161 ns per byte, or 1161 us for
    // a chunk of 1000 bytes.
    const double growth = (b.end.nsPerByte() - b.start.nsPerByte()) / (b.endAtMb - b.startAtMb);
    // Written as a negation so that a NaN, from windows without usable figures, ends here together
    // with zero and negative growth.
    if (!(growth > 0))
        return 0;
    return (b.end.nsPerByte() + growth * (mb - b.endAtMb)) * b.end.chunkBytes / 1000;
}

// Works from figures already collected and starts no runs. Each shape gets its own table, with
// ratios to its QPlainTextEdit run and to its smallest console run.
void printSummary(const std::vector<ShapeRuns> &all, const std::optional<ReceiveFigures> &floorRun)
{
    std::printf("\nSummary. Targets: ingest >= 50 MB/s; a chunk's cost (the median CPU time of "
                "the handler) at the end of each run within x1.5 of the smallest run's (of its "
                "own start for the smallest); resident <= 1.5 B per console byte above a base "
                "< 60 MiB; paint after a jump < 16 ms. Ratios against QPlainTextEdit (QPTE) use "
                "its figures at the smaller size it was fed.\n");
    if (floorRun)
        std::printf("line floor (bare QSerialPort dropping every chunk): %.1f MB/s, %.0f B a "
                    "chunk, %.1f us a chunk\n",
                    floorRun->rate / 1e6, floorRun->all.chunkBytes, floorRun->all.chunkUs);
    for (const ShapeRuns &s : all) {
        std::printf("\n%s: %s\n", s.shape->name, s.shape->description);
        // Without a baseline run its figures read as zeros and its ratios print as "-".
        const ReceiveFigures b = s.baseline.value_or(ReceiveFigures());
        const PaintFigures bPaint = b.paint.value_or(PaintFigures());
        const bool haveBaseline = s.baseline.has_value();
        if (haveBaseline) {
            std::printf("  QPlainTextEdit at %s: %.2f MB/s; a chunk %s near %.2f MB, %s near "
                        "%.2f MB (medians of the wall clock, x%.2f)",
                        qPrintable(megabytes(double(b.bytes))), b.rate / 1e6,
                        qPrintable(duration(b.start.medianChunkUs)), b.startAtMb,
                        qPrintable(duration(b.end.medianChunkUs)), b.endAtMb,
                        b.end.medianChunkUs / b.start.medianChunkUs);
            // A zero from baselineChunkUsAt() means there is no growth to extend, and the
            // projection is then left out of the line.
            if (baselineChunkUsAt(b, 10) > 0)
                std::printf(", straight-line guess for a %.0f-byte chunk: %s at 10 MB, %s at "
                            "100 MB, %s at 1 GB",
                            b.end.chunkBytes, qPrintable(duration(baselineChunkUsAt(b, 10))),
                            qPrintable(duration(baselineChunkUsAt(b, 100))),
                            qPrintable(duration(baselineChunkUsAt(b, 1000))));
            std::printf("; %.2f B per byte; paint after a jump %.2f ms median, %.2f ms max\n",
                        b.rssPerByte, bPaint.medianMs, bPaint.maxMs);
        }
        // The widths and separators match the row format further down; a column changed in one has
        // to be changed in the other.
        std::printf("  %9s | %7s %6s %7s %8s | %7s %7s %6s %9s %6s %6s | %6s %6s %6s | %6s %6s "
                    "%6s | %s\n",
                    "size", "MB/s", "x line", "x QPTE", "CPU MB/s", "cpu us", "wall us", "bytes",
                    "vs", "cpu x", "wall x", "B/B", "x QPTE", "base", "p.med", "p.max", "x QPTE",
                    "targets: ingest, chunk, memory, paint");
        // Null for a shape without completed runs, but then the loop below has no passes and the
        // pointer is not used.
        const ReceiveFigures *smallest = s.runs.empty() ? nullptr : &s.runs.front().second;
        for (const auto &[size, f] : s.runs) {
            // Compares addresses, which works because f is a reference to the element in s.runs.
            // Iterating over copies would make this false for the smallest run too.
            const bool own = smallest == &f;
            const PaintFigures paint = f.paint.value_or(PaintFigures());
            // The chunk's cost as the thread's CPU time (what the console costs, whatever
            // else the machine runs), and as wall-clock time in the handler.
            const ChunkWindow &ref = own ? f.start : smallest->end;
            // The smallest run is measured against its own start, larger ones against the smallest
            // run's end. If the 10 MB run ends at 20 us a chunk and the 1 GB run at 28 us, the
            // larger one shows 1.40 and meets the x1.5 target; 31 us would show 1.55 and miss it.
            const double chunkRatio = f.end.medianChunkCpuUs / ref.medianChunkCpuUs;
            const double wallRatio = f.end.medianChunkUs / ref.medianChunkUs;
            // Two decimals below 10 and none from there on: 3 against 2 prints "1.50", 30 against
            // 2 prints "15". The test on theirs also keeps a zero baseline figure from being
            // divided by.
            auto ratio = [&](double ours, double theirs) {
                return haveBaseline && theirs > 0
                           ? QString::number(ours / theirs, 'f', ours / theirs < 10 ? 2 : 0)
                           : QStringLiteral("-");
            };
            // The memory verdict needs both the bytes per byte and the base size within their
            // limits, and the paint verdict goes by the slowest jump, not the median.
            std::printf("  %9s | %7.2f %6.0f %7s %8.2f | %7.1f %7.1f %6.0f %9s %6.2f %6.2f | "
                        "%6.3f %6s %6.1f | %6.2f %6.2f %6s | %s, %s, %s, %s\n",
                        qPrintable(megabytes(double(size))), f.rate / 1e6, f.rate / kLineRate,
                        qPrintable(ratio(f.rate, b.rate)), f.cpuRate / 1e6, f.end.medianChunkCpuUs,
                        f.end.medianChunkUs, f.end.chunkBytes,
                        own ? "own start" : qPrintable(megabytes(double(s.runs.front().first))),
                        chunkRatio, wallRatio, f.rssPerByte,
                        qPrintable(ratio(f.rssPerByte, b.rssPerByte)), f.baseMiB, paint.medianMs,
                        paint.maxMs, qPrintable(ratio(paint.maxMs, bPaint.maxMs)),
                        verdict(f.rate >= 50e6), verdict(chunkRatio <= 1.5),
                        verdict(f.rssPerByte <= 1.5 && f.baseMiB < 60), verdict(paint.maxMs < 16));
        }
    }
    std::fflush(stdout);
}

} // namespace

// Serves both sides of the benchmark. With --child it performs one run and returns its status;
// without it, it starts such children one after another and prints their figures.
int main(int argc, char **argv)
{
    // Has to come before the application object, which picks its platform plugin when constructed.
    // A value already in the environment is kept, so the runs can also be watched on a real
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The console on the real receive path: pseudo-terminal, serial link, "
                       "buffer, scanner and view, next to a QPlainTextEdit console."));
    parser.addHelpOption();
    const QCommandLineOption sizesOption(
        QStringLiteral("sizes"), QStringLiteral("Console sizes in MB, comma-separated (10)."),
        QStringLiteral("list"), QStringLiteral("10"));
    const QCommandLineOption shapesOption(
        QStringLiteral("shapes"),
        QStringLiteral("Line shapes, comma-separated: crlf, cr, words, solid (crlf,cr,words)."),
        QStringLiteral("list"), QStringLiteral("crlf,cr,words"));
    const QCommandLineOption baselineLinesOption(
        QStringLiteral("baseline-lines"),
        QStringLiteral("MB fed to the QPlainTextEdit console for shapes with line breaks, 0 "
                       "for none (2)."),
        QStringLiteral("MB"), QStringLiteral("2"));
    const QCommandLineOption baselineNoBreakOption(
        QStringLiteral("baseline-nobreak"),
        QStringLiteral("MB fed to the QPlainTextEdit console without line breaks, 0 for none "
                       "(0.25)."),
        QStringLiteral("MB"), QStringLiteral("0.25"));
    const QCommandLineOption floorOption(
        QStringLiteral("floor-size"),
        QStringLiteral("MB for the line-floor run (a bare QSerialPort), 0 for none (50)."),
        QStringLiteral("MB"), QStringLiteral("50"));
    const QCommandLineOption jumpsOption(QStringLiteral("jumps"),
                                         QStringLiteral("Jumps timed per run (50)."),
                                         QStringLiteral("n"), QStringLiteral("50"));
    const QCommandLineOption sameThreadOption(
        QStringLiteral("same-thread"),
        QStringLiteral("Write the line from the window's own thread instead of a thread of "
                       "its own."));
    // This and the two options after it are the parent's way of calling the same binary. They are
    // hidden from the help but parsed like the others, so renaming one means changing run() as
    // well.
    QCommandLineOption childOption(QStringLiteral("child"), QStringLiteral("internal"),
                                   QStringLiteral("target"));
    childOption.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption shapeOption(QStringLiteral("shape"), QStringLiteral("internal"),
                                   QStringLiteral("name"));
    shapeOption.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption bytesOption(QStringLiteral("bytes"), QStringLiteral("internal"),
                                   QStringLiteral("n"));
    bytesOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({sizesOption, shapesOption, baselineLinesOption, baselineNoBreakOption,
                       floorOption, jumpsOption, sameThreadOption, childOption, shapeOption,
                       bytesOption});
    parser.process(app);
    const int jumps = parser.value(jumpsOption).toInt();

    // Handled before anything is printed, so the parent's headings and tables do not end up in a
    // child's output.
    if (parser.isSet(childOption)) {
        RunOptions options;
        const std::optional<Target> target = findTarget(parser.value(childOption));
        options.shape = findShape(parser.value(shapeOption));
        options.total = parser.value(bytesOption).toLongLong();
        options.jumps = jumps;
        options.sameThread = parser.isSet(sameThreadOption);
        // toLongLong() gives 0 for text that is not a number, so a malformed size is refused here
        // too.
        if (!target || !options.shape || options.total <= 0)
            return 2;
        options.target = *target;
        return runChild(options);
    }

    // Passed on even when it is the default, so parent and child cannot disagree on the number of
    // jumps.
    g_childOptions = {QStringLiteral("--jumps"), QString::number(jumps)};
    if (parser.isSet(sameThreadOption))
        g_childOptions += QStringLiteral("--same-thread");

    std::vector<qint64> sizes;
    for (const QString &mb : parser.value(sizesOption).split(u',', Qt::SkipEmptyParts))
        sizes.push_back(qint64(mb.toDouble() * 1e6));
    // printSummary() takes the first completed run as the smallest, whatever order the sizes were
    // typed in.
    std::sort(sizes.begin(), sizes.end());
    const qint64 baselineLines = qint64(parser.value(baselineLinesOption).toDouble() * 1e6);
    const qint64 baselineNoBreak = qint64(parser.value(baselineNoBreakOption).toDouble() * 1e6);
    const qint64 floorSize = qint64(parser.value(floorOption).toDouble() * 1e6);

    std::printf("Receive path: pseudo-terminal -> SerialLink -> ConsoleBuffer -> ReplyScanner + "
                "ConsoleView in TFormProgram, offscreen; the line's own rate is %.0f B/s; %d "
                "cores, load average %s\n",
                kLineRate, QThread::idealThreadCount(), qPrintable(Resources::loadAverage()));
    std::optional<ReceiveFigures> floorRun;
    if (floorSize > 0) {
        // One shape is enough here, because this target drops the bytes without looking at them.
        floorRun = run(Target::Floor, kShapes[0], floorSize);
        if (floorRun)
            std::printf("line floor, a bare QSerialPort dropping every chunk: %.1f MB/s, %.0f B "
                        "a chunk, %.1f us a chunk in the handler\n",
                        floorRun->rate / 1e6, floorRun->all.chunkBytes, floorRun->all.chunkUs);
    }

    std::vector<ShapeRuns> all;
    for (const QString &name : parser.value(shapesOption).split(u',', Qt::SkipEmptyParts)) {
        const Shape *shape = findShape(name);
        if (!shape) {
            std::fprintf(stderr, "unknown shape %s\n", qPrintable(name));
            return 2;
        }
        std::printf("\n%s: %s\n", shape->name, shape->description);
        ShapeRuns runs{shape, std::nullopt, {}};
        // Text without line breaks gets its own, by default much smaller, amount: 0.25 MB instead
        // of 2 MB. Setting either option to 0 leaves out the baseline for that kind of shape.
        const qint64 baselineSize = shape->hasBreaks ? baselineLines : baselineNoBreak;
        if (baselineSize > 0) {
            runs.baseline = run(Target::PlainText, *shape, baselineSize);
            if (runs.baseline)
                printRun("QPlainTextEdit", *runs.baseline);
            else
                std::printf("  QPlainTextEdit at %s: failed\n",
                            qPrintable(megabytes(double(baselineSize))));
        }
        for (qint64 size : sizes) {
            // The buffer, the row index and the base, with room to spare.
            const double neededMiB = double(size) * 1.6 / 1048576 + 400;
            // For 1000 MB the estimate is 1,000,000,000 * 1.6 / 1048576 + 400, about 1926 MiB.
            // Checking first avoids a run that would swap and yield meaningless times, or be
            // killed for lack of memory.
            if (Resources::availableMiB() < neededMiB) {
                std::printf("  console   %9s: skipped, %.0f MiB available and about %.0f needed\n",
                            qPrintable(megabytes(double(size))), Resources::availableMiB(),
                            neededMiB);
                continue;
            }
            const std::optional<ReceiveFigures> f = run(Target::Console, *shape, size);
            if (!f) {
                std::printf("  console   %9s: failed\n", qPrintable(megabytes(double(size))));
                // A failed size does not stop the others. It is missing from the summary, and if
                // it was the smallest, the next one that completes becomes the reference.
                continue;
            }
            printRun("console", *f);
            runs.runs.emplace_back(size, *f);
        }
        all.push_back(std::move(runs));
    }
    printSummary(all, floorRun);
    std::printf("load average at the end: %s\n", qPrintable(Resources::loadAverage()));
    // Reached even when runs failed or targets were missed; those show in the printed text, not in
    // the exit status.
    return 0;
}
