// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "childrun.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>

namespace ChildRun {

namespace {

// Runs a measurement in a second process and carries its figures back over standard output:
// printResult() tags a line in the child, and run() in the parent picks it out of whatever else
// was printed.
constexpr char ResultPrefix[] = "RESULT ";

} // namespace

std::optional<QByteArray> run(const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForStarted())
        return std::nullopt;
    // -1 waits without limit; QProcess would otherwise give up after 30 seconds.
    child.waitForFinished(-1);
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    std::optional<QByteArray> result;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        // A later match overwrites an earlier one, so the last result line wins.
        if (line.startsWith(ResultPrefix))
            result = line.mid(qstrlen(ResultPrefix));
    }
    return result;
}

void printResult(const QByteArray &result)
{
    std::printf("%s%s\n", ResultPrefix, result.constData());
    std::fflush(stdout);
}

} // namespace ChildRun
