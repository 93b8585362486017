// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The console's find at a gigabyte: the time to show a match near the start, and to count
// every match, as the find bar runs it (ConsoleSearch in steps on the event loop), next to a
// bare memchr over the same bytes as the yardstick. Also the longest the event loop was held
// by one step, which is how late a paint can come while a search runs.
//
// Run: build/bench/bench_find [--size MB]

#include "console/bytematcher.h"
#include "console/consolesearch.h"
#include "link/consolebuffer.h"
#include "support/consoletext.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

struct Run
{
    double firstMatchMs = -1;
    double doneMs = 0;
    double longestGapMs = 0;
    qint64 count = 0;
};

// One search from the start, the event loop running; a 1 ms timer notes how long the loop
// went without a turn.
Run timedSearch(const ConsoleBuffer &buffer, const QString &text, bool caseSensitive)
{
    ConsoleSearch search(&buffer);
    Run run;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.longestGapMs = std::max(run.longestGapMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.start();
    });
    QObject::connect(&search, &ConsoleSearch::matchChanged, [&](qint64 start, qint64) {
        if (start >= 0 && run.firstMatchMs < 0)
            run.firstMatchMs = clock.nsecsElapsed() / 1e6;
    });
    QEventLoop loop;
    QObject::connect(&search, &ConsoleSearch::stateChanged, [&] {
        if (!search.isRunning())
            loop.quit();
    });
    ticker.start();
    sinceTick.start();
    clock.start();
    search.start(text, caseSensitive, 0);
    if (search.isRunning())
        loop.exec();
    run.doneMs = clock.nsecsElapsed() / 1e6;
    run.count = search.matchCount();
    return run;
}

void print(const char *what, const Run &run, qint64 bytes)
{
    std::printf("  %-44s first match %8.2f ms   all counted %8.1f ms  %5.2f GB/s  "
                "%10lld matches  longest step %5.1f ms\n",
                what, run.firstMatchMs, run.doneMs, bytes / run.doneMs / 1e6, run.count,
                run.longestGapMs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption sizeOption("size", "Console size in MB (default 1000).", "MB", "1000");
    parser.addOption(sizeOption);
    parser.process(app);
    const qint64 size = parser.value(sizeOption).toLongLong() * 1000 * 1000;

    // 80-byte CR LF lines of the controller's words; "ALARM 42" once, near the start.
    ConsoleBuffer buffer;
    buffer.append("boot\r\nALARM 42\r\n");
    const QByteArray pattern = lines(kPatternSize, "\r\n");
    while (buffer.size() < size)
        buffer.append(
            QByteArrayView(pattern).first(std::min<qint64>(pattern.size(), size - buffer.size())));
    std::printf("bench_find: a console of %.0f MB, 80-byte CR LF lines\n", buffer.size() / 1e6);

    // The yardstick: memchr for a byte that is not there reads every byte once.
    {
        QElapsedTimer clock;
        clock.start();
        const void *hit = std::memchr(buffer.data().constData(), '#', size_t(buffer.size()));
        const double ms = clock.nsecsElapsed() / 1e6;
        std::printf("  memchr over all bytes (yardstick)            %8.1f ms  %5.2f GB/s%s\n", ms,
                    buffer.size() / ms / 1e6, hit ? " (found)" : "");
    }

    print("\"ALARM 42\", case kept (near the start)", timedSearch(buffer, "ALARM 42", true),
          buffer.size());
    print("\"alarm 42\", any case (near the start)", timedSearch(buffer, "alarm 42", false),
          buffer.size());
    print("\"Quellnode\", case kept (common)", timedSearch(buffer, "Quellnode", true),
          buffer.size());
    print("\"quellnode\", any case (common)", timedSearch(buffer, "quellnode", false),
          buffer.size());
    print("\"temp=21.5\", case kept", timedSearch(buffer, "temp=21.5", true), buffer.size());
    print("\"ok\", case kept (very common)", timedSearch(buffer, "ok", true), buffer.size());
    print("\"żółw\", any case (absent)", timedSearch(buffer, QStringLiteral("żółw"), false),
          buffer.size());
    print("\"x\", any case (one letter)", timedSearch(buffer, "x", false), buffer.size());
    return 0;
}
