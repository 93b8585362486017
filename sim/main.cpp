// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// quellnode-sim: a stand-in Quellnode controller on a pseudo-terminal, for trying the tool
// without the hardware. It prints the device to type into the tool's port box and runs until
// stopped; a stable symbolic link (by default /tmp/quellnode-sim) saves looking up the
// /dev/pts number on every run.

#include "simcommandline.h"
#include "simcontroller.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A signal handler may only do async-signal-safe things, so it just wakes the event loop.
int signalSockets[2] = {-1, -1};

// Runs in signal context and puts one byte into the socket pair; the notifier in main() reads it
// at the other end and quits from the event loop.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalSockets[1], &byte, 1);
}

void print(const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
    // Output to a pipe or file is buffered in blocks, so without the flush the device path could
    // stay unseen while the program sits in its event loop.
    std::fflush(stdout);
}

void printError(const QString &text)
{
    std::fputs(qPrintable(QStringLiteral("quellnode-sim: ") + text + QLatin1Char('\n')), stderr);
}

// Points linkPath at target. An older link (left by a simulator that was killed) is replaced
// atomically; anything that is not a link is left alone.
bool makeLink(const QString &linkPath, const QString &target, QString *error)
{
    const QByteArray link = QFile::encodeName(linkPath);
    struct stat st
    {
    };
    // lstat() looks at the link itself, so a link whose old device is gone is still recognised as
    // a link and may be replaced. If nothing exists at the path, the check passes too.
    if (::lstat(link.constData(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        *error = QStringLiteral("%1 exists and is not a symbolic link").arg(linkPath);
        return false;
    }
    // symlink() refuses an existing name, so the link is made under a temporary one and renamed
    // over the old. The process number keeps two simulators from using the same temporary name,
    // and the unlink clears what an earlier process with that number may have left.
    const QByteArray temporary = link + ".new." + QByteArray::number(::getpid());
    ::unlink(temporary.constData());
    if (::symlink(QFile::encodeName(target).constData(), temporary.constData()) != 0 ||
        ::rename(temporary.constData(), link.constData()) != 0) {
        *error = QStringLiteral("cannot create the link %1: %2")
                     .arg(linkPath, QString::fromLocal8Bit(strerror(errno)));
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

// Removes the link only while it is still ours: another simulator may have taken the path.
void removeLink(const QString &linkPath, const QString &target)
{
    // An empty linkPath means no link was asked for, an empty target that no line was ever opened.
    if (!linkPath.isEmpty() && !target.isEmpty() && QFile::symLinkTarget(linkPath) == target)
        QFile::remove(linkPath);
}

// Makes a received line fit for one line of terminal output: control bytes cannot act on the
// terminal. It works on bytes, not characters, so a two-byte UTF-8 letter such as C4 85 comes out
// as \xc4\x85.
QString printable(const QByteArray &line)
{
    QString text;
    for (const char c : line) {
        // Plain char may be signed; without the cast a byte such as 0xc4 could be negative and
        // would not print as two hex digits.
        const auto u = uchar(c);
        text += u >= 0x20 && u < 0x7f ? QString(QLatin1Char(c))
                                      : QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    return text;
}

} // namespace

// Ends with 0 after help, 2 after refused options and 1 when the setup fails; otherwise with the
// event loop's own exit code.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quellnode-sim"));

    // The program name is dropped here because parse() puts one of its own in front.
    const SimCommandLine commandLine = SimCommandLine::parse(app.arguments().mid(1));
    switch (commandLine.outcome) {
    case SimCommandLine::Outcome::ShowHelp:
        std::fputs(qPrintable(commandLine.message), stdout);
        return 0;
    case SimCommandLine::Outcome::Refuse:
        // A refusal holds one fault per line, and each gets its own program prefix.
        for (const QString &line : commandLine.message.split(QLatin1Char('\n')))
            printError(line);
        return 2;
    case SimCommandLine::Outcome::Run:
        break;
    }
    const SimOptions &options = commandLine.options;
    const QString &linkPath = commandLine.linkPath;
    const int reconnectMs = commandLine.reconnectMs;
    const bool quiet = commandLine.quiet;

    // The pair has to exist before the handlers are installed, since onSignal() writes to it
    // without checking.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSockets) != 0) {
        printError(QStringLiteral("socketpair: %1").arg(QString::fromLocal8Bit(strerror(errno))));
        return 1;
    }
    QSocketNotifier signalNotifier(signalSockets[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(signalSockets[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // All three signals leave through the event loop, so the link is still removed at the end of
    // main(). SIGHUP covers a closed terminal window.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);

    SimController sim(options);
    // Holds the device of the latest line, so that the clean-up at the end compares the link with
    // the current target and not with that of an earlier line.
    QString device;

    // Opens a line, points the link at it and tells the user where it is.
    const auto offerLine = [&]() -> bool {
        QString error;
        if (!sim.start(&error)) {
            printError(error);
            return false;
        }
        // A line opened after a hang-up may get another device number, so the path is fetched and
        // the link pointed anew each time.
        device = sim.devicePath();
        if (!linkPath.isEmpty() && !makeLink(linkPath, device, &error)) {
            printError(error);
            return false;
        }
        print(QString());
        print(QStringLiteral("Quellnode simulator ready."));
        print(QStringLiteral("  Port to type into the tool:  %1")
                  .arg(linkPath.isEmpty() ? device : linkPath));
        if (!linkPath.isEmpty())
            print(QStringLiteral("  (a link to %1, which works as well)").arg(device));
        print(options.startUnlocked ? QStringLiteral("  Logged in already.")
                                    : QStringLiteral("  Authorization code: %1")
                                          .arg(QString::fromLocal8Bit(sim.code())));
        print(QStringLiteral("Stop with Ctrl+C."));
        return true;
    };

    QFile log;
    if (!commandLine.logPath.isEmpty()) {
        log.setFileName(commandLine.logPath);
        // Append keeps the record of earlier runs, and Unbuffered passes each write straight to
        // the system, so the log is current even if the simulator is killed.
        if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            printError(QStringLiteral("cannot open the log %1: %2")
                           .arg(log.fileName(), log.errorString()));
            return 1;
        }
        QObject::connect(&sim, &SimController::bytesReceived, &app,
                         [&log](const QByteArray &data) { log.write(data); });
    }

    if (!quiet) {
        // Before login only the kind of line is printed, not its text; after login the text itself
        // is shown.
        QObject::connect(&sim, &SimController::commandReceived, &app,
                         [&sim](const QByteArray &line) {
                             if (sim.isUnlocked())
                                 print(QStringLiteral("<- %1").arg(printable(line)));
                             else if (line.isEmpty())
                                 print(QStringLiteral("<- (empty line, no answer)"));
                             else if (line == sim.code())
                                 print(QStringLiteral("<- (right code: logged in)"));
                             else
                                 print(QStringLiteral("<- (not the code: prompt sent)"));
                         });
    }
    QObject::connect(&sim, &SimController::lineDropped, &app, [&] {
        print(QStringLiteral("Line hung up after %1 commands.").arg(options.dropAfterCommands));
        // Without a reconnect time the hang-up is the expected end of the run, hence exit code 0.
        if (reconnectMs == 0) {
            QCoreApplication::exit(0);
            return;
        }
        // The lambda uses locals of main() by reference. They outlive it, because it runs only
        // inside app.exec(). Until it fires, the link still names the old device.
        QTimer::singleShot(reconnectMs, &app, [&] {
            if (!offerLine())
                QCoreApplication::exit(1);
        });
    });

    // Stays 1 when the first line cannot be offered and the event loop never starts.
    int status = 1;
    if (offerLine())
        status = app.exec();
    // Also reached when makeLink() failed. If the path holds an ordinary file, its link target is
    // empty and does not match device, so the file stays.
    removeLink(linkPath, device);
    print(QStringLiteral("Simulator stopped."));
    return status;
}
