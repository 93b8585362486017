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
    if (canHide) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    QByteArray code;
    char c = 0;
    while (::read(tty, &c, 1) == 1 && c != '\n')
        code += c;
    if (canHide)
        ::tcsetattr(tty, TCSAFLUSH, &saved);
    else
        n = ::write(tty, "\n", 1);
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
        if (!file.open(QIODevice::ReadOnly)) {
            printError(QStringLiteral("Nie można odczytać pliku z kodem %1: %2")
                           .arg(file.fileName(), file.errorString()));
            *exitCode = 2;
            return std::nullopt;
        }
        QString error;
        std::optional<CodeBook> book = CodeBook::parse(file.readAll(), &error);
        if (!book) {
            printError(QStringLiteral("Plik z kodem %1: %2").arg(file.fileName(), error));
            *exitCode = 2;
            return std::nullopt;
        }
        if (CodeBook::readableByOthers(file.fileName()))
            printError(QStringLiteral("Uwaga: plik z kodem %1 mogą czytać inni użytkownicy; "
                                      "chmod 600 %1 to zmieni.")
                           .arg(file.fileName()));
        return book;
    }
    const QByteArray fromEnvironment = qgetenv(CodeBook::EnvironmentVariable);
    if (!fromEnvironment.isEmpty())
        return CodeBook::common(fromEnvironment);
    if (const std::optional<QByteArray> typed = askForCode())
        return CodeBook::common(*typed);
    return CodeBook();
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
        if (!file.open(QIODevice::ReadOnly)) {
            printError(QStringLiteral("Nie można odczytać pliku %1: %2")
                           .arg(file.fileName(), file.errorString()));
            return 2;
        }
        ProfileFile::ReadResult read = ProfileFile::read(file.readAll());
        if (!read.profile) {
            printError(QStringLiteral("Plik %1: %2\nNic nie wysłano do sterownika.")
                           .arg(file.fileName(), read.errorText));
            return 2;
        }
        if (!read.notice.isEmpty())
            printError(QStringLiteral("Plik %1: %2").arg(file.fileName(), read.notice));
        profile = read.profile;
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

    CliProgress progress(sessions, stderr, CliProgress::isTerminal(stderr));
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
