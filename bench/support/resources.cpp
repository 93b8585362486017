// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "resources.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <ctime>
#include <unistd.h>

namespace Resources {

namespace {

// The value of a "Name:   1234 kB" line of a /proc file, in MiB.
double procMiB(const char *path, const char *field)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc report no size of their own, so the whole text is read before it is split
    // into lines.
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The caller's field text ends in its colon, so it cannot match a longer name. From
        // "VmRSS:   2048 kB" the cut and trim leave "2048 kB", and 2048 / 1024 gives 2 MiB.
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024;
    }
    return -1;
}

// The fields of /proc/PID/stat after the command name, which is in parentheses and may hold
// blanks; the name itself in `name` when asked for.
QList<QByteArray> statFields(qint64 pid, QByteArray *name = nullptr)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = file.readAll();
    // The command name may itself hold parentheses, so it reaches from the first opening one to
    // the last closing one.
    const qsizetype open = stat.indexOf('(');
    const qsizetype close = stat.lastIndexOf(')');
    if (open < 0 || close < open)
        return {};
    if (name)
        *name = stat.mid(open + 1, close - open - 1);
    // Skipping the parenthesis and the blank after it makes index 0 the process state, 1 the
    // parent's PID, and 11 and 12 the user and system time.
    return stat.mid(close + 2).split(' ');
}

} // namespace

double residentMiB()
{
    return procMiB("/proc/self/status", "VmRSS:");
}

double peakResidentMiB()
{
    return procMiB("/proc/self/status", "VmHWM:");
}

double availableMiB()
{
    return procMiB("/proc/meminfo", "MemAvailable:");
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll().split(' ').value(0));
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double processCpuSeconds(qint64 pid)
{
    const QList<QByteArray> f = statFields(pid);
    if (f.size() < 13)
        return -1;
    // Both times are in clock ticks: 250 ticks at 100 a second are 2.5 s.
    return double(f[11].toLongLong() + f[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

qint64 childPid(const char *name)
{
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        QByteArray command;
        const QList<QByteArray> f = statFields(pid.toLongLong(), &command);
        // Entries of /proc that are not numbers convert to 0, for which statFields() returns an
        // empty list, so the size check drops them.
        if (f.size() > 1 && command == name && f[1].toLongLong() == ::getpid())
            return pid.toLongLong();
    }
    return 0;
}

qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace Resources
