// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Feeds the console as the serial link does (64-byte chunks, ConsoleBuffer::append, then
// followEnd, the event loop running in between) and prints what it costs. The same is done,
// at a smaller size, for a QPlainTextEdit that inserts every chunk at its end: the naive
// console, as the yardstick.

#include "console/consoleview.h"
#include "link/consolebuffer.h"
#include "support/consoletext.h"
#include "support/resources.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QImage>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <functional>
#include <vector>

namespace {

constexpr qsizetype kChunk = 64;
// The serial link hands chunks over one event-loop turn at a time; here the loop runs after
// every 64 KiB, so the display (16 ms sync, paint) runs at its own pace meanwhile.
constexpr int kChunksPerEventLoopTurn = 1024;
constexpr int kJumps = 50;
// QPlainTextEdit re-lays out the whole open line on every insert: without line breaks it is
// quadratic, and 64 KB already takes about a minute.
constexpr qint64 kBaselineNoBreakLimit = 64000;

// A shape with its text made once.
struct ShapeText
{
    const char *name;
    const char *description;
    QByteArray pattern; // repeated to the wanted size; a multiple of 64 bytes
};

std::vector<ShapeText> allShapes()
{
    std::vector<ShapeText> shapes;
    for (const Shape &shape : kShapes)
        shapes.push_back({shape.name, shape.description, pattern(shape)});
    return shapes;
}

struct FeedResult
{
    double seconds = 0;
    double startNsPerChunk = 0;
    double endNsPerChunk = 0;
};

// Feeds `total` bytes of the shape; `sample` chunks at the start and at the end are timed
// separately.
FeedResult feed(const ShapeText &shape, qint64 total,
                const std::function<void(QByteArrayView)> &sink)
{
    const qint64 chunks = total / kChunk;
    const qint64 sample = std::max<qint64>(1, std::min<qint64>(chunks / 10, 16384));
    FeedResult result;
    QElapsedTimer all;
    QElapsedTimer part;
    all.start();
    for (qint64 i = 0; i < chunks; ++i) {
        if (i == 0 || i == chunks - sample)
            part.start();
        const qsizetype at = qsizetype((i * kChunk) % kPatternSize);
        sink(QByteArrayView(shape.pattern).sliced(at, kChunk));
        if (i % kChunksPerEventLoopTurn == kChunksPerEventLoopTurn - 1)
            QCoreApplication::processEvents();
        if (i == sample - 1)
            result.startNsPerChunk = double(part.nsecsElapsed()) / double(sample);
        if (i == chunks - 1)
            result.endNsPerChunk = double(part.nsecsElapsed()) / double(sample);
    }
    QCoreApplication::processEvents();
    result.seconds = double(all.nsecsElapsed()) / 1e9;
    return result;
}

struct PaintResult
{
    double medianMs = 0;
    double maxMs = 0;
};

// Jumps to random places through the scroll bar and times one repaint of the viewport.
PaintResult paintAfterJumps(QAbstractScrollArea *area)
{
    QWidget *viewport = area->viewport();
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar *bar = area->verticalScrollBar();
    QRandomGenerator random(99);
    std::vector<double> times;
    for (int i = 0; i < kJumps; ++i) {
        bar->setValue(i == 0 ? bar->maximum() : random.bounded(bar->maximum() + 1));
        QElapsedTimer timer;
        timer.start();
        viewport->render(&image);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

void printFeed(const char *who, const ShapeText &shape, qint64 total, const FeedResult &feed)
{
    std::printf("  %-10s %-6s %9.3f MB %8.1f s %9.2f MB/s   per chunk: start %8.0f ns, end %8.0f "
                "ns (end/start %.2f)\n",
                who, shape.name, double(total) / 1e6, feed.seconds,
                double(total) / 1e6 / feed.seconds, feed.startNsPerChunk, feed.endNsPerChunk,
                feed.endNsPerChunk / feed.startNsPerChunk);
}

// The floor: what storing the bytes alone costs.
void benchBufferAlone(const ShapeText &shape, qint64 total)
{
    ConsoleBuffer buffer;
    const FeedResult result =
        feed(shape, total, [&](QByteArrayView chunk) { buffer.append(chunk); });
    printFeed("buffer", shape, total, result);
}

void benchView(const ShapeText &shape, qint64 total)
{
    ConsoleBuffer buffer;
    ConsoleView view;
    view.setBuffer(&buffer);
    view.resize(743, 232); // the console's size in the main window
    view.show();
    QCoreApplication::processEvents();
    const double baseMiB = Resources::residentMiB();

    const FeedResult result = feed(shape, total, [&](QByteArrayView chunk) {
        buffer.append(chunk);
        view.followEnd();
    });
    printFeed("view", shape, total, result);

    const double rssMiB = Resources::residentMiB();
    std::printf("             rows %lld, index %.1f MiB (%.2f B/row), RSS %.1f MiB "
                "(%.1f at start; %.3f B per console byte above it)\n",
                static_cast<long long>(view.rowCount()), double(view.indexMemoryUsage()) / 1048576,
                double(view.indexMemoryUsage()) / double(view.rowCount()), rssMiB, baseMiB,
                (rssMiB - baseMiB) * 1048576 / double(total));

    const PaintResult paint = paintAfterJumps(&view);
    std::printf("             repaint after a jump: median %.3f ms, max %.3f ms (%d jumps)\n",
                paint.medianMs, paint.maxMs, kJumps);

    QElapsedTimer timer;
    timer.start();
    view.selectAll();
    const qsizetype copied = view.selectedText().size();
    const double selectMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    view.resize(view.width() - 10, view.height());
    QCoreApplication::processEvents();
    const double rewrapMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("             select all + selectedText (%lld chars) %.0f ms; re-wrap after a "
                "resize %.0f ms\n",
                static_cast<long long>(copied), selectMs, rewrapMs);
}

void benchPlainTextEdit(const ShapeText &shape, qint64 total)
{
    QPlainTextEdit edit;
    edit.setReadOnly(true);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    edit.setFont(font);
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit.resize(743, 232);
    edit.show();
    QCoreApplication::processEvents();

    const FeedResult result = feed(shape, total, [&](QByteArrayView chunk) {
        QTextCursor cursor = edit.textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QString::fromUtf8(chunk));
        edit.setTextCursor(cursor);
        edit.ensureCursorVisible();
    });
    printFeed("plaintext", shape, total, result);
    const PaintResult paint = paintAfterJumps(&edit);
    std::printf("             repaint after a jump: median %.3f ms, max %.3f ms\n", paint.medianMs,
                paint.maxMs);
}

} // namespace

int main(int argc, char **argv)
{
#if defined(__GLIBC__)
    // A fixed mmap threshold: otherwise glibc raises it after the first shape frees its big
    // buffer, later buffers grow on the heap by copying, and the resident figures of every
    // shape but the first measure that fragmentation instead of the console.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Console view benchmark"));
    parser.addHelpOption();
    const QCommandLineOption sizeOption(QStringLiteral("size"),
                                        QStringLiteral("Megabytes fed to the view (10)."),
                                        QStringLiteral("MB"), QStringLiteral("10"));
    const QCommandLineOption baselineOption(
        QStringLiteral("baseline-size"),
        QStringLiteral("Megabytes fed to QPlainTextEdit, 0 for none (1; shapes without line "
                       "breaks at most 0.064)."),
        QStringLiteral("MB"), QStringLiteral("1"));
    const QCommandLineOption shapesOption(
        QStringLiteral("shapes"), QStringLiteral("Comma-separated: crlf, cr, words, solid."),
        QStringLiteral("list"), QStringLiteral("crlf,cr,words,solid"));
    parser.addOptions({sizeOption, baselineOption, shapesOption});
    parser.process(app);

    const qint64 total = qint64(parser.value(sizeOption).toDouble() * 1e6);
    const qint64 baseline = qint64(parser.value(baselineOption).toDouble() * 1e6);
    const QStringList wanted = parser.value(shapesOption).split(u',');

    const std::vector<ShapeText> shapes = allShapes();
    std::printf("console view, %lld-byte chunks, event loop every %d chunks\n",
                static_cast<long long>(kChunk), kChunksPerEventLoopTurn);
    for (const ShapeText &shape : shapes) {
        if (!wanted.contains(QLatin1String(shape.name)))
            continue;
        std::printf("%s: %s\n", shape.name, shape.description);
        benchBufferAlone(shape, total);
        benchView(shape, total);
        std::fflush(stdout);
    }
    if (baseline > 0) {
        std::printf("QPlainTextEdit, insert each chunk at the end (quadratic without breaks)\n");
        for (const ShapeText &shape : shapes) {
            if (!wanted.contains(QLatin1String(shape.name)))
                continue;
            const bool breaks = shape.pattern.contains('\r');
            benchPlainTextEdit(shape, breaks ? baseline
                                             : std::min<qint64>(baseline, kBaselineNoBreakLimit));
            std::fflush(stdout);
        }
    }
    return 0;
}
