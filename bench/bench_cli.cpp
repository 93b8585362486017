// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// quellnode-cli on a bench of controllers: the wall time to apply a 19-line profile to 1, 4
// and 16 simulators at once (each a process of its own on its own pseudo-terminal, locked, so
// every run logs in first), and the CPU the program spent per controller. The simulators
// answer after their usual 20 ms; a run that takes no longer for 16 than for one shows that
// the ports are driven side by side and none waits for another.
//
// Run: build/bench/bench_cli [--counts 1,4,16] [--runs 3]

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <fcntl.h>
#include <cstdio>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// Each count in the list goes through runOnce several times, and the medians of its wall and CPU
// figures make one table row. A run starts the simulators, waits until their links exist, then
// spawns the program with one --port per link and reaps it. QProcess manages the simulators, while
// the program goes through posix_spawn and wait4, which hand back its own resource usage. The
// profile and code file are written once into a temporary folder that also holds the links.
extern char **environ;

namespace {

// Sixteen settings and three numbers make the 19 lines. In the raw string \r\n stays as JSON
// escapes, so the JSON reader turns them into line breaks.
const QByteArray Profile19 = R"({
    "format": "QuellnodeTools profile",
    "formatVersion": 1,
    "settings": {
        "NAME": "Kotłownia 7", "ACNUMBER": "3", "CONFIRM": "1", "INP4CON": "1",
        "VIN_MONITOR": "0", "VIN_COMPARE": "1250", "VINHIS": "40", "HTTPAUTOSEND": "600",
        "HTTPVER": "0", "INPD1DES_H": "Alarm: gęś w kotłowni", "INPD1DES_L": "Spokój",
        "INPD2DES_H": "Linia 1\r\nLinia 2", "INPD3DES_L": "Woda opadła", "VIN_UP": "Jest prąd",
        "VIN_DOWN": "Brak prądu", "HTTPURL": "http://a.pl/q.php?id=7&t=1"
    },
    "numbers": { "1": "+48601111111", "3": "+48602222222", "5": "+48603333333" }
})";

struct Figures
{
    double wallSeconds = 0;
    double cpuSeconds = 0; // user + system of the quellnode-cli process
    // Stays -1 when a signal ended the program, so a crash also counts as non-zero.
    int exitCode = -1;
};

// One run: fresh simulators, then the program as its own process, timed from outside.
Figures runOnce(int count, const QString &dir)
{
    std::vector<std::unique_ptr<QProcess>> sims;
    QStringList arguments{"apply", dir + "/profile.json", "--code-file", dir + "/codes"};
    for (int i = 0; i < count; ++i) {
        const QString link = QStringLiteral("%1/sim%2").arg(dir).arg(i);
        // The wait below takes the link's existence as the sign of readiness; one left by an
        // earlier run could end it too soon.
        QFile::remove(link);
        auto sim = std::make_unique<QProcess>();
        sim->setStandardOutputFile(QProcess::nullDevice());
        sim->start(QStringLiteral(QUELLNODE_SIM),
                   {"--link", link, "-q", "--drift", "0", "--seed", "7"});
        sims.push_back(std::move(sim));
        arguments += {"--port", link};
    }
    // Waiting starts only after all simulators are launched, so their start-ups overlap, and none
    // of this falls inside the measured time.
    for (int i = 0; i < count; ++i) {
        const QString link = QStringLiteral("%1/sim%2").arg(dir).arg(i);
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(link)) {
            if (waited.elapsed() > 10000)
                qFatal("simulator %d did not come up", i);
            QThread::msleep(5);
        }
    }

    // Owns the bytes argv points into, so it must stay alive and unchanged until posix_spawn
    // returns.
    std::vector<QByteArray> argumentBytes{QByteArray(QUELLNODE_CLI)};
    for (const QString &argument : arguments)
        argumentBytes.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : argumentBytes)
        argv.push_back(argument.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Figures figures;
    QElapsedTimer wall;
    wall.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        qFatal("cannot start %s", QUELLNODE_CLI);
    int status = 0;
    rusage usage{};
    // Reports the usage of this one child; getrusage with RUSAGE_CHILDREN would add up every child
    // reaped so far, simulators included.
    wait4(pid, &status, 0, &usage);
    figures.wallSeconds = wall.nsecsElapsed() / 1e9;
    posix_spawn_file_actions_destroy(&actions);
    // 1 s and 250000 µs give 1.25.
    const auto seconds = [](const timeval &tv) { return tv.tv_sec + tv.tv_usec / 1e6; };
    figures.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    figures.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Stopped only after the figures are taken, so their shutdown costs the measurement nothing.
    for (auto &sim : sims) {
        sim->terminate();
        sim->waitForFinished(5000);
    }
    return figures;
}

// Takes a copy to sort, and needs at least one value. An even count gives the upper middle: of
// four values, the third.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption countsOption("counts", "Simulators per run.", "list", "1,4,16");
    const QCommandLineOption runsOption("runs", "Runs per count (the median is shown).", "n",
                                        "3");
    parser.addOptions({countsOption, runsOption});
    parser.process(app);

    QTemporaryDir dir;
    QFile profile(dir.filePath("profile.json"));
    profile.open(QIODevice::WriteOnly);
    profile.write(Profile19);
    // Closing flushes the buffered text to disk before the program opens the file by path.
    profile.close();
    QFile codes(dir.filePath("codes"));
    codes.open(QIODevice::WriteOnly);
    codes.write("1234\n");
    codes.close();
    codes.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // Text that is not a number converts to 0 and so becomes one run, which keeps median from
    // getting an empty list.
    const int runs = std::max(1, parser.value(runsOption).toInt());
    std::printf("quellnode-cli apply, 19-line profile, login first; median of %d runs\n", runs);
    std::printf("%11s %10s %12s %14s %16s\n", "controllers", "wall s", "vs one", "CPU ms",
                "CPU ms/controller");
    double oneWall = 0;
    for (const QString &text : parser.value(countsOption).split(',')) {
        const int count = text.toInt();
        // Skips entries that are not positive numbers: "1,x,4" measures 1 and 4.
        if (count <= 0)
            continue;
        std::vector<double> walls;
        std::vector<double> cpus;
        for (int run = 0; run < runs; ++run) {
            const Figures figures = runOnce(count, dir.path());
            if (figures.exitCode != 0)
                std::printf("  (run %d ended with exit code %d)\n", run + 1, figures.exitCode);
            walls.push_back(figures.wallSeconds);
            cpus.push_back(figures.cpuSeconds);
        }
        const double wall = median(walls);
        // The first count measured is the base of the ratio: after 2.00 s for it, a later 2.10 s
        // prints as 1.05x. With --counts 4,16 the base is 4.
        if (oneWall == 0)
            oneWall = wall;
        const double cpuMs = median(cpus) * 1000;
        // The CPU figure covers the whole process, hence the division: 80 ms for 16 controllers is
        // 5.0 each.
        std::printf("%11d %10.2f %11.2fx %14.1f %16.1f\n", count, wall, wall / oneWall, cpuMs,
                    cpuMs / count);
    }
    return 0;
}
