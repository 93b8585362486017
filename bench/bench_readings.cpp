// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// bench_readings: what the "Wykresy" page costs after a long run. Fills the reading log with
// 1 and 24 hours of readings at one a second (29 values each, drifting like the simulator's),
// then prints the log's memory and the time of a redraw of the chart, following the newest
// ten minutes and showing the whole day, with the default values ticked; and the day again
// with every value failing every other reading (a flaky sensor).
// Then the 24-hour log as a file written by "Eksport CSV...", opened again as "Otwórz CSV..."
// opens it: the time to read it and the time of its first drawing, the whole day in view, in
// a window of its own (one frame at 60 Hz is 16.7 ms); and a week's file, read once.
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_readings [--png DIR]
// (--png saves each run's chart of the newest ten minutes as DIR/<run>.png, to look at)

#include "panels/chartspage.h"
#include "panels/readingchart.h"
#include "panels/readingfilewindow.h"
#include "readings/readingcsv.h"
#include "readings/readinglog.h"

#include <QApplication>
#include <QChart>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QXYSeries>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// flaky: every value but the digital ones fails every other reading, as a DHT that times out
// every other read does: a number, a gap, a number, ...
InputReading::Outcome readingAt(int second, bool flaky)
{
    InputReading::Outcome reading;
    for (int i = 0; i < InputReading::EntryCount; ++i) {
        const int value =
            i >= 20 ? (second / (60 + i)) % 2 : 200 + i * 40 + (second * (i + 3)) % 97;
        const bool gap = (second % 3600 == 1800 && i == 5) || (flaky && i < 20 && second % 2);
        reading.cellTexts[std::size_t(i)] = gap ? QStringLiteral("--") : QString::number(value);
    }
    return reading;
}

double medianMs(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const qsizetype pngAt = app.arguments().indexOf(QStringLiteral("--png"));
    const QString pngDir = pngAt > 0 ? app.arguments().value(pngAt + 1) : QString();
    std::printf("%-13s %9s %8s %17s %14s %7s %7s\n", "run", "readings", "log MiB",
                "redraw 10 min ms", "redraw all ms", "points", "series");
    struct Run
    {
        const char *name;
        int hours;
        bool flaky;
    };
    for (const Run &run :
         {Run{"1 h", 1, false}, Run{"24 h", 24, false}, Run{"24 h, flaky", 24, true}}) {
        const int hours = run.hours;
        ReadingLog log;
        const qint64 start = 1'700'000'000'000;
        const int count = hours * 3600;
        for (int s = 0; s < count; ++s)
            log.append(start + qint64(s) * 1000, readingAt(s, run.flaky));

        ChartsPage page;
        page.resize(753, 309);
        page.attach(nullptr, &log);
        page.show();
        app.processEvents();

        std::vector<double> following;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer timer;
            timer.start();
            page.redraw();
            following.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        if (!pngDir.isEmpty())
            page.grab().save(QStringLiteral("%1/%2.png")
                                 .arg(pngDir, QString::fromLatin1(run.name).replace(' ', '_')));
        page.findChild<QPushButton *>(QStringLiteral("ChartAll"))->click();
        std::vector<double> all;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer timer;
            timer.start();
            page.redraw();
            all.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        qsizetype points = 0;
        for (QAbstractSeries *series : page.chart()->series())
            points += static_cast<QXYSeries *>(series)->count();
        std::printf("%-13s %9d %8.1f %17.2f %14.2f %7lld %7lld\n", run.name, count,
                    double(log.memoryBytes()) / (1024.0 * 1024.0), medianMs(following),
                    medianMs(all), static_cast<long long>(points),
                    static_cast<long long>(page.chart()->series().size()));
    }

    // The day as a file, opened again.
    ReadingLog day;
    const qint64 start = 1'700'000'000'000;
    for (int s = 0; s < 24 * 3600; ++s)
        day.append(start + qint64(s) * 1000, readingAt(s, false));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("day.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(day.csv()) < 0)
        return 1;
    file.close();
    std::printf("\n%-13s %9s %8s %12s %15s %12s\n", "file", "readings", "file MiB", "read ms",
                "first draw ms", "redraw ms");
    std::vector<double> reads;
    std::vector<double> firsts;
    std::vector<double> redraws;
    qsizetype rows = 0;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        ReadingCsv::Result result = ReadingCsv::readFile(path);
        reads.push_back(double(timer.nsecsElapsed()) / 1e6);
        rows = result.log.size();
        ReadingFileWindow window(std::move(result.log), path, nullptr);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.resize(1000, 600);
        // Laid out as shown, then the first drawing timed on its own.
        window.show();
        app.processEvents();
        timer.restart();
        window.chart()->redraw();
        firsts.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        window.chart()->redraw();
        redraws.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (i == 0 && !pngDir.isEmpty())
            window.grab().save(pngDir + QStringLiteral("/24_h_file.png"));
    }
    std::printf("%-13s %9lld %8.1f %12.1f %15.2f %12.2f\n", "24 h file",
                static_cast<long long>(rows), double(QFile(path).size()) / (1024.0 * 1024.0),
                medianMs(reads), medianMs(firsts), medianMs(redraws));

    // A week's file: read once (beside the window, which shows "Wczytywanie pliku..." after
    // 0.4 s), with the memory its log takes.
    const QString weekPath = dir.filePath(QStringLiteral("week.csv"));
    QFile week(weekPath);
    if (!week.open(QIODevice::WriteOnly) || week.write(ReadingLog::csvHeader()) < 0)
        return 1;
    QByteArray rowsOfDay;
    for (int d = 0; d < 7; ++d) {
        ReadingLog oneDay;
        for (int s = 0; s < 24 * 3600; ++s)
            oneDay.append(start + qint64(d * 24 * 3600 + s) * 1000, readingAt(s, false));
        rowsOfDay = oneDay.csv().mid(ReadingLog::csvHeader().size());
        if (week.write(rowsOfDay) < 0)
            return 1;
    }
    week.close();
    QElapsedTimer timer;
    timer.start();
    ReadingCsv::Result weekResult = ReadingCsv::readFile(weekPath);
    const double weekRead = double(timer.nsecsElapsed()) / 1e6;
    const qsizetype weekRows = weekResult.log.size();
    const double weekMiB = double(weekResult.log.memoryBytes()) / (1024.0 * 1024.0);
    ReadingFileWindow weekWindow(std::move(weekResult.log), weekPath, nullptr);
    weekWindow.setAttribute(Qt::WA_DeleteOnClose, false);
    weekWindow.resize(1000, 600);
    weekWindow.show();
    app.processEvents();
    timer.restart();
    weekWindow.chart()->redraw();
    std::printf("%-13s %9lld %8.1f %12.1f %15.2f %12s   log %.1f MiB\n", "7 days file",
                static_cast<long long>(weekRows),
                double(QFile(weekPath).size()) / (1024.0 * 1024.0), weekRead,
                double(timer.nsecsElapsed()) / 1e6, "-", weekMiB);
    return 0;
}
