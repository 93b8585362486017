// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// quellnode-cli: reads, saves, compares and applies controller profiles on many serial ports
// at once, with no window and no display. One event loop drives every port (ControllerSession
// each); the progress goes to standard error, the results to standard output, and the JSON
// report to the file --json names.

#include "cliarguments.h"
#include "clireport.h"
#include "cliprogress.h"
#include "codebook.h"
#include "controllersession.h"

#include "link/portlist.h"
#include "link/savefile.h"
#include "link/translation.h"
#include "profiles/profilefile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A signal handler may only do async-signal-safe things, so it just wakes the event loop.
int signalSockets[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalSockets[1], &byte, 1);
}

// The terminal's settings while the code is asked for without echo, given back should a
// signal end the program at that moment.
termios savedTerminal{};
int promptTerminal = -1;

void restoreTerminalAndDie(int signal)
{
    ::tcsetattr(promptTerminal, TCSAFLUSH, &savedTerminal);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Files the run reads are small; a device or a huge file given by mistake is refused instead
// of read to the end.
constexpr qint64 MaxInputBytes = 16 * 1024 * 1024;

std::optional<QByteArray> readSmallFile(QFile &file, QString *error)
{
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    QByteArray bytes = file.read(MaxInputBytes + 1);
    if (bytes.size() > MaxInputBytes) {
        *error = QStringLiteral("plik jest większy niż %1 MiB").arg(MaxInputBytes >> 20);
        return std::nullopt;
    }
    return bytes;
}

void print(std::FILE *file, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
    std::fflush(file);
}

void printError(const QString &text)
{
    print(stderr, QStringLiteral("quellnode-cli: %1\n").arg(text));
}

// Asks for the code on the controlling terminal, with the echo off. None when there is no
// terminal to ask on.
std::optional<QByteArray> askForCode()
{
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return std::nullopt;
    const QByteArray prompt =
        QStringLiteral("Kod sterownika (Enter: bez kodu): ").toUtf8();
    [[maybe_unused]] ssize_t n = ::write(tty, prompt.constData(), size_t(prompt.size()));
    termios saved{};
    const bool canHide = ::tcgetattr(tty, &saved) == 0;
    struct sigaction restore
    {
    };
    struct sigaction previous[3]{};
    const int stopSignals[3] = {SIGINT, SIGTERM, SIGHUP};
    if (canHide) {
        savedTerminal = saved;
        promptTerminal = tty;
        restore.sa_handler = restoreTerminalAndDie;
        sigemptyset(&restore.sa_mask);
        for (int i = 0; i < 3; ++i)
            ::sigaction(stopSignals[i], &restore, &previous[i]);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    QByteArray code;
    char c = 0;
    while (::read(tty, &c, 1) == 1 && c != '\n')
        code += c;
    if (canHide) {
        ::tcsetattr(tty, TCSAFLUSH, &saved);
        for (int i = 0; i < 3; ++i)
            ::sigaction(stopSignals[i], &previous[i], nullptr);
        promptTerminal = -1;
    } else {
        n = ::write(tty, "\n", 1);
    }
    ::close(tty);
    if (code.endsWith('\r'))
        code.chop(1);
    if (code.isEmpty())
        return std::nullopt;
    return code;
}

// The codes of the run: the file, else the environment, else the terminal. Exit code 2 on a
// file that cannot be used.
std::optional<CodeBook> codes(const CliArguments &arguments, int *exitCode)
{
    if (!arguments.codeFile.isEmpty()) {
        QFile file(arguments.codeFile);
        QString error;
        const std::optional<QByteArray> text = readSmallFile(file, &error);
        if (!text) {
            printError(QStringLiteral("Nie można odczytać pliku z kodem %1: %2")
                           .arg(file.fileName(), error));
            *exitCode = 2;
            return std::nullopt;
        }
        std::optional<CodeBook> book = CodeBook::parse(*text, &error);
        if (!book) {
            printError(QStringLiteral("Plik z kodem %1: %2").arg(file.fileName(), error));
            *exitCode = 2;
            return std::nullopt;
        }
        for (const QString &port : book->portsNotIn(arguments.ports))
            printError(QStringLiteral("Uwaga: plik z kodem podaje kod portu %1, którego nie ma "
                                      "w tym uruchomieniu.")
                           .arg(port));
        if (CodeBook::readableByOthers(file.fileName()))
            printError(QStringLiteral("Uwaga: plik z kodem %1 mogą czytać inni użytkownicy; "
                                      "chmod 600 %1 to zmieni.")
                           .arg(file.fileName()));
        return book;
    }
    std::optional<QByteArray> code;
    QString source;
    const QByteArray fromEnvironment = qgetenv(CodeBook::EnvironmentVariable);
    if (!fromEnvironment.isEmpty()) {
        code = fromEnvironment;
        source = QStringLiteral("Zmienna %1").arg(QLatin1String(CodeBook::EnvironmentVariable));
    } else {
        code = askForCode();
        source = QStringLiteral("Wpisany kod");
    }
    if (!code)
        return CodeBook();
    // A line break would send what follows it as a command of its own.
    const QString bad = CodeBook::problem(*code);
    if (!bad.isEmpty()) {
        printError(QStringLiteral("%1: %2").arg(source, bad));
        *exitCode = 2;
        return std::nullopt;
    }
    return CodeBook::common(*code);
}

int listPorts(const CliArguments &arguments)
{
    const QList<PortInfo> ports = PortList::system();
    if (arguments.jsonToStdout)
        print(stdout, QString::fromUtf8(CliReport::portsJson(ports).toJson()));
    else
        print(stdout, CliReport::portsText(ports));
    return 0;
}

ControllerSession::Task taskOf(CliArguments::Command command)
{
    switch (command) {
    case CliArguments::Command::Save:
        return ControllerSession::Task::Save;
    case CliArguments::Command::Compare:
        return ControllerSession::Task::Compare;
    case CliArguments::Command::Apply:
        return ControllerSession::Task::Apply;
    default:
        return ControllerSession::Task::Read;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // A reader of the progress or the results that goes away must not end the run halfway:
    // the writes fail and the run goes on to its report.
    ::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quellnode-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUELLNODE_VERSION));
    installPolishTranslation(&app);

    const CliArguments arguments = CliArguments::parse(app.arguments().mid(1));
    switch (arguments.outcome) {
    case CliArguments::Outcome::ShowHelp:
        print(stdout, arguments.message);
        return 0;
    case CliArguments::Outcome::ShowVersion:
        print(stdout, QStringLiteral("quellnode-cli %1\n").arg(QStringLiteral(QUELLNODE_VERSION)));
        return 0;
    case CliArguments::Outcome::UsageError:
        printError(arguments.message);
        return 2;
    case CliArguments::Outcome::Run:
        break;
    }
    if (arguments.command == CliArguments::Command::Ports)
        return listPorts(arguments);

    // A profile the window would refuse is refused here, with the same words, before any
    // port is opened.
    std::optional<Profile> profile;
    if (!arguments.profilePath.isEmpty()) {
        QFile file(arguments.profilePath);
        QString error;
        const std::optional<QByteArray> bytes = readSmallFile(file, &error);
        if (!bytes) {
            printError(QStringLiteral("Nie można odczytać pliku %1: %2\nNic nie wysłano do "
                                      "sterownika.")
                           .arg(file.fileName(), error));
            return 2;
        }
        ProfileFile::ReadResult read = ProfileFile::read(*bytes);
        if (!read.profile) {
            printError(QStringLiteral("Plik %1: %2\nNic nie wysłano do sterownika.")
                           .arg(file.fileName(), read.errorText));
            return 2;
        }
        if (!read.notice.isEmpty())
            printError(QStringLiteral("Plik %1: %2").arg(file.fileName(), read.notice));
        profile = read.profile;
    }

    // Where the results go is known to be writable before any controller is touched.
    for (const QString &destination : {arguments.jsonPath, arguments.outPath}) {
        if (destination.isEmpty())
            continue;
        const QString why = CliArguments::unwritable(destination);
        if (!why.isEmpty()) {
            printError(QStringLiteral("Nie można zapisać pliku %1: %2. Nic nie wysłano.")
                           .arg(destination, why));
            return 2;
        }
    }

    int codeError = 0;
    const std::optional<CodeBook> book = codes(arguments, &codeError);
    if (!book)
        return codeError;

    QList<ControllerSession *> sessions;
    for (const QString &port : arguments.ports) {
        ControllerSession::Job job;
        job.task = taskOf(arguments.command);
        job.profile = profile;
        job.dryRun = arguments.dryRun;
        job.code = book->codeFor(port);
        job.outPath = arguments.outPath;
        job.answerTimeoutMs = arguments.answerTimeoutMs;
        sessions.append(new ControllerSession(port, job, &app));
    }

    CliProgress progress(sessions, stderr, CliProgress::canDrawLive(stderr, int(sessions.size())));
    int running = int(sessions.size());
    for (ControllerSession *session : std::as_const(sessions)) {
        QObject::connect(session, &ControllerSession::finished, &app, [&running] {
            if (--running == 0)
                QCoreApplication::quit();
        });
    }

    // Ctrl+C stops every port after the line it is writing; the report tells what went out.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) == 0) {
        auto *notifier = new QSocketNotifier(signalSockets[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&sessions] {
            char byte;
            [[maybe_unused]] const ssize_t n = ::read(signalSockets[0], &byte, 1);
            for (ControllerSession *session : std::as_const(sessions))
                session->interrupt();
        });
        struct sigaction action
        {
        };
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            ::sigaction(signal, &action, nullptr);
    }

    // Every port starts from the event loop, so the first answers of one do not wait for the
    // opening of the others.
    for (ControllerSession *session : std::as_const(sessions))
        QMetaObject::invokeMethod(session, &ControllerSession::start, Qt::QueuedConnection);
    if (running > 0)
        app.exec();
    progress.flush();

    QList<const ControllerSession *> done(sessions.cbegin(), sessions.cend());
    for (const ControllerSession *session : std::as_const(done)) {
        const QString details = CliReport::details(*session, arguments);
        if (!details.isEmpty())
            print(stdout, details);
    }
    print(stdout, CliReport::table(done, arguments));
    int exitCode = CliReport::exitCode(done);
    if (!arguments.jsonPath.isEmpty()) {
        QString error;
        if (!SaveFile::write(CliReport::json(done, arguments).toJson(), arguments.jsonPath,
                             &error)) {
            printError(QStringLiteral("Nie można zapisać raportu %1: %2")
                           .arg(arguments.jsonPath, error));
            exitCode = 1;
        }
    }
    return exitCode;
}
