// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The main window reading a controller's line directly (a local pseudo-terminal) and through
// the real ser2net on 127.0.0.1 (raw TCP and RFC 2217), side by side in one run, the kinds
// interleaved run by run:
// - flood: --mb megabytes of CR LF lines written as fast as the line takes them, the time
//   from the first byte in the console to the last, in MB/s;
// - line rate: 11 520 B/s (115200 baud, 8N1) in 10 ms ticks for --seconds, the CPU of the
//   tool's whole process (every thread, gensio's included, from /proc) as a share of one
//   core, and ser2net's beside it (on a site it runs on the gateway, not the desk).
//
// The tool is a child process of its own (this binary with --child), the window offscreen;
// this process plays the controller's end of the line and starts ser2net.
//
// Run: build/bench/bench_network [--mb 50] [--seconds 20] [--runs 3]
//      [--kinds local,tcp,rfc2217]

#include "app/tformprogram.h"
#include "link/consolebuffer.h"
#include "link/seriallink.h"
#include "ser2netgateway.h"
#include "support/consoletext.h"
#include "support/pacedline.h"
#include "support/resources.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kLineRate = 115200.0 / 10;
constexpr int kTickMs = 10;

// The tool: the window with the port typed and opened; "OPEN" once it is, then for a flood
// "RESULT <seconds>" once `expect` bytes are in the console.
int runChild(const QString &port, qint64 expect)
{
    auto window = std::make_unique<TFormProgram>();
    window->show();
    window->findChild<QComboBox *>(QStringLiteral("ComBox"))->setEditText(port);
    window->findChild<QPushButton *>(QStringLiteral("OpenComBtn"))->click();
    if (!window->link().isOpen()) {
        std::fprintf(stderr, "the window did not open %s\n", qPrintable(port));
        return 2;
    }
    // The controller's end knows the line is through once these bytes arrive.
    window->link().send("\r\n");
    std::printf("OPEN\n");
    std::fflush(stdout);
    if (expect <= 0)
        return qApp->exec();
    QElapsedTimer clock;
    TFormProgram *w = window.get();
    QObject::connect(&w->consoleBuffer(), &ConsoleBuffer::appended, qApp, [&, w] {
        if (!clock.isValid())
            clock.start();
        if (w->consoleBuffer().size() >= expect) {
            std::printf("RESULT %.6f\n", double(clock.nsecsElapsed()) / 1e9);
            std::fflush(stdout);
            qApp->quit();
        }
    });
    return qApp->exec();
}

struct Figures
{
    std::vector<double> mbPerSecond;
    std::vector<double> toolCpu;
    std::vector<double> gatewayCpu;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class Run
{
public:
    explicit Run(const QString &kind) : m_kind(kind), m_line(pattern(*findShape(u"crlf"))) {}

    bool start()
    {
        if (!m_line.isOpen())
            return fail(m_line.error());
        if (m_kind == QLatin1String("local")) {
            m_port = m_line.slavePath();
            return true;
        }
        QString error;
        if (!m_gateway.start(m_line.slavePath(), m_line.slavePath(), &error))
            return fail(error);
        m_port = m_kind == QLatin1String("tcp") ? m_gateway.rawName() : m_gateway.rfc2217Name();
        return true;
    }

    bool startTool(qint64 expect)
    {
        m_tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_tool.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--child"), m_port, QStringLiteral("--expect"),
                      QString::number(expect)});
        if (!waitForLine("OPEN", 15000))
            return fail(QStringLiteral("the tool did not open ") + m_port);
        if (!m_line.takeInput(5000))
            return fail(QStringLiteral("nothing from the tool on ") + m_port);
        return true;
    }

    // Seconds from the first byte in the console to the last; -1 on failure.
    double flood(qint64 bytes)
    {
        if (!startTool(bytes))
            return -1;
        m_line.fill(bytes);
        const bool done = waitForLine("RESULT", 600000);
        m_line.wait();
        m_tool.waitForFinished(10000);
        if (!done) {
            fail(QStringLiteral("the flood did not arrive through ") + m_port);
            return -1;
        }
        return m_lastLine.mid(7).trimmed().toDouble();
    }

    // Shares of one core: the tool's, ser2net's (-1 for a local line).
    std::pair<double, double> lineRate(double seconds)
    {
        if (!startTool(0))
            return {-1, -1};
        // Let the open settle before measuring.
        QThread::msleep(500);
        const qint64 gateway = m_gateway.processId();
        const double tool0 = Resources::processCpuSeconds(m_tool.processId());
        const double gateway0 = Resources::processCpuSeconds(gateway);
        QElapsedTimer wall;
        wall.start();
        m_line.pace(kLineRate, kTickMs, seconds);
        m_line.wait();
        const double elapsed = double(wall.nsecsElapsed()) / 1e9;
        const double tool1 = Resources::processCpuSeconds(m_tool.processId());
        const double gateway1 = Resources::processCpuSeconds(gateway);
        m_tool.kill();
        m_tool.waitForFinished(5000);
        return {(tool1 - tool0) / elapsed, gateway > 0 ? (gateway1 - gateway0) / elapsed : -1.0};
    }

private:
    bool waitForLine(const char *start, int timeoutMs)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeoutMs) {
            while (m_tool.canReadLine()) {
                m_lastLine = m_tool.readLine();
                if (m_lastLine.startsWith(start))
                    return true;
            }
            if (m_tool.state() == QProcess::NotRunning)
                return false;
            m_tool.waitForReadyRead(100);
        }
        return false;
    }
    bool fail(const QString &why)
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(m_kind), qPrintable(why));
        return false;
    }

    QString m_kind;
    PacedLine m_line;
    Ser2NetGateway m_gateway;
    QString m_port;
    QProcess m_tool;
    QByteArray m_lastLine;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption childOption(QStringLiteral("child"),
                                         QStringLiteral("Internal: the tool on this port."),
                                         QStringLiteral("port"));
    const QCommandLineOption expectOption(QStringLiteral("expect"),
                                          QStringLiteral("Internal: bytes of the flood."),
                                          QStringLiteral("bytes"), QStringLiteral("0"));
    const QCommandLineOption mbOption(QStringLiteral("mb"),
                                      QStringLiteral("Megabytes of the flood (50)."),
                                      QStringLiteral("MB"), QStringLiteral("50"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Seconds at the line's rate (20)."),
                                           QStringLiteral("s"), QStringLiteral("20"));
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Runs of each kind, interleaved (3)."),
                                        QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption kindsOption(
        QStringLiteral("kinds"), QStringLiteral("local, tcp and/or rfc2217 (all three)."),
        QStringLiteral("list"), QStringLiteral("local,tcp,rfc2217"));
    parser.addOptions(
        {childOption, expectOption, mbOption, secondsOption, runsOption, kindsOption});
    parser.process(app);
    if (parser.isSet(childOption))
        return runChild(parser.value(childOption), parser.value(expectOption).toLongLong());

    const qint64 floodBytes = qint64(parser.value(mbOption).toDouble() * 1024 * 1024);
    const double seconds = parser.value(secondsOption).toDouble();
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const QStringList kinds = parser.value(kindsOption).split(QLatin1Char(','));
    std::map<QString, Figures> figures;
    for (int run = 0; run < runs; ++run) {
        for (const QString &kind : kinds) {
            {
                Run flood(kind);
                if (!flood.start())
                    return 1;
                const double s = flood.flood(floodBytes);
                if (s <= 0)
                    return 1;
                figures[kind].mbPerSecond.push_back(double(floodBytes) / 1048576.0 / s);
            }
            {
                Run paced(kind);
                if (!paced.start())
                    return 1;
                const auto [tool, gateway] = paced.lineRate(seconds);
                if (tool < 0)
                    return 1;
                figures[kind].toolCpu.push_back(tool);
                figures[kind].gatewayCpu.push_back(gateway);
            }
            const double gatewayCpu = figures[kind].gatewayCpu.back();
            std::printf("run %d %-8s flood %7.1f MB/s   line rate: tool %5.2f %%, ser2net %s\n",
                        run + 1, qPrintable(kind), figures[kind].mbPerSecond.back(),
                        figures[kind].toolCpu.back() * 100,
                        gatewayCpu < 0 ? "-"
                                       : qPrintable(QString::number(gatewayCpu * 100, 'f', 2) +
                                                    QStringLiteral(" %")));
            std::fflush(stdout);
        }
    }
    std::printf(
        "\nmedian of %d runs; flood %.0f MB of CR LF lines, line rate %.0f B/s for %.0f s\n", runs,
        double(floodBytes) / 1048576.0, kLineRate, seconds);
    std::printf("%-8s %12s %14s %14s %14s\n", "kind", "flood MB/s", "tool CPU %", "vs local",
                "ser2net CPU %");
    const double local = figures.count(QStringLiteral("local"))
                             ? median(figures[QStringLiteral("local")].toolCpu)
                             : -1;
    for (const QString &kind : kinds) {
        const Figures &f = figures[kind];
        const double cpu = median(f.toolCpu);
        std::printf("%-8s %12.1f %14.2f %14s %14s\n", qPrintable(kind), median(f.mbPerSecond),
                    cpu * 100,
                    local > 0 ? qPrintable(QString::number(cpu / local, 'f', 2) + "x") : "-",
                    f.gatewayCpu.front() < 0
                        ? "-"
                        : qPrintable(QString::number(median(f.gatewayCpu) * 100, 'f', 2)));
    }
    return 0;
}
