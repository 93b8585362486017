// bench_readings: what the "Wykresy" page costs after a long run. Fills the reading log with
// 1 and 24 hours of readings at one a second (29 values each, drifting like the simulator's),
// then prints the log's memory and the time of a redraw of the chart, following the newest
// ten minutes and showing the whole day, with the default values ticked.
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_readings

#include "panels/chartspage.h"
#include "readings/readinglog.h"

#include <QApplication>
#include <QChart>
#include <QElapsedTimer>
#include <QLineSeries>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

InputReading::Outcome readingAt(int second)
{
    InputReading::Outcome reading;
    for (int i = 0; i < InputReading::EntryCount; ++i) {
        const int value =
            i >= 20 ? (second / (60 + i)) % 2 : 200 + i * 40 + (second * (i + 3)) % 97;
        reading.cellTexts[std::size_t(i)] =
            second % 3600 == 1800 && i == 5 ? QStringLiteral("--") : QString::number(value);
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
    std::printf("%-6s %12s %14s %18s %18s %10s\n", "hours", "readings", "log MiB",
                "redraw 10 min ms", "redraw all ms", "points");
    for (const int hours : {1, 24}) {
        ReadingLog log;
        const qint64 start = 1'700'000'000'000;
        const int count = hours * 3600;
        for (int s = 0; s < count; ++s)
            log.append(start + qint64(s) * 1000, readingAt(s));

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
            points += static_cast<QLineSeries *>(series)->count();
        std::printf("%-6d %12d %14.1f %18.2f %18.2f %10lld\n", hours, count,
                    double(log.memoryBytes()) / (1024.0 * 1024.0), medianMs(following),
                    medianMs(all), static_cast<long long>(points));
    }
    return 0;
}
