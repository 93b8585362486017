// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Per-change cost of the reply scanner against consoles of 1, 10 and 100 MB, with and without
// a reply at the end, next to the copy-and-reverse scanner it replaces. The scanner runs once
// for every chunk the controller sends, so its cost must not follow the console's size.

#include "reference/copyreversescanner.h"
#include "replies/replyscanner.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>

#include <cstdio>
#include <functional>

namespace {

QByteArray framed(char start, int items, char end, const QByteArray &trailing)
{
    QList<QByteArray> list;
    for (int i = 0; i < items; ++i)
        list.append("value " + QByteArray::number(i));
    return start + list.join('\x1e') + QByteArray(4, end) + trailing;
}

// What a long session leaves in the console: echoed commands, earlier replies, notices.
QByteArray session(qsizetype size)
{
    const QByteArray block = "setread\r\n" + framed('*', 42, '#', "\r\n") + "inpread\r\n" +
                             framed('!', 29, '@', "\r\n") + "numread=1\r\n" +
                             framed('^', 8, '&', "\r\n\r\n") + "OK\r\nSMS wyslany\r\n";
    QByteArray text;
    text.reserve(size + 4096);
    while (text.size() + block.size() <= size)
        text.append(block);
    text.append(QByteArray(size - text.size(), '.'));
    return text;
}

volatile qsizetype g_sink = 0;

qsizetype weight(const ReplyScanner::Result &result)
{
    qsizetype n = result.loginPrompt ? 1 : 0;
    for (const auto *items : {&result.settingsItems, &result.inputItems, &result.numberItems})
        n += *items ? (*items)->size() : 0;
    return n;
}

// Mean nanoseconds per call, over at least 0.3 s and 3 calls. The clock is read once per
// batch, the batch doubling, so that reading it does not swamp a call of a few nanoseconds.
double nsPerScan(const std::function<ReplyScanner::Result(QByteArrayView)> &scan,
                 QByteArrayView console)
{
    QElapsedTimer timer;
    timer.start();
    qint64 calls = 0;
    for (qint64 batch = 1;; batch *= 2) {
        for (qint64 i = 0; i < batch; ++i)
            g_sink = g_sink + weight(scan(console));
        calls += batch;
        if (timer.nsecsElapsed() >= 300'000'000 && calls >= 3)
            return double(timer.nsecsElapsed()) / double(calls);
    }
}

QByteArray human(double ns)
{
    if (ns < 1e3)
        return QByteArray::number(ns, 'f', 0) + " ns";
    if (ns < 1e6)
        return QByteArray::number(ns / 1e3, 'f', 1) + " us";
    return QByteArray::number(ns / 1e6, 'f', 1) + " ms";
}

} // namespace

int main()
{
    struct Ending
    {
        const char *name;
        QByteArray bytes;
    };
    const QList<Ending> endings = {
        {"no reply", "OK\r\n"},
        {"settings dump", "setread\r\n" + framed('*', 42, '#', "\r\n")},
        {"input reading", "inpread\r\n" + framed('!', 29, '@', "\r\n")},
        // A dump end with no asterisk anywhere: the search for it walks the whole console.
        {"end marker, no start", QByteArray("####\r\n")},
    };

    std::printf("%-8s %-22s %14s %18s %10s\n", "console", "end of console", "scanner",
                "copy-and-reverse", "ratio");
    bool allSame = true;
    for (int megabytes : {1, 10, 100}) {
        QByteArray base = session(qsizetype(megabytes) * 1024 * 1024);
        for (const Ending &ending : endings) {
            QByteArray console = base + ending.bytes;
            if (ending.bytes == "####\r\n")
                console = QByteArray(console.size() - 6, '.') + ending.bytes;
            const ReplyScanner::Result fast = ReplyScanner::scan(console);
            const ReplyScanner::Result slow = CopyReverseScanner::scan(console);
            allSame = allSame && CopyReverseScanner::sameResult(fast, slow);

            const double scanner = nsPerScan(ReplyScanner::scan, console);
            const double baseline = nsPerScan(CopyReverseScanner::scan, console);
            std::printf("%-8s %-22s %14s %18s %9.0fx\n",
                        (QByteArray::number(megabytes) + " MB").constData(), ending.name,
                        human(scanner).constData(), human(baseline).constData(),
                        baseline / scanner);
            std::fflush(stdout);
        }
    }
    std::printf("results identical to the copy-and-reverse scanner: %s\n", allSame ? "yes" : "NO");
    return allSame ? 0 : 1;
}
