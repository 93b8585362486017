// quellnode-sim: a stand-in Quellnode controller on a pseudo-terminal, for trying the tool
// without the hardware. It prints the device to type into the tool's port box and runs until
// stopped; a stable symbolic link (by default /tmp/quellnode-sim) saves looking up the
// /dev/pts number on every run.

#include "simcontroller.h"

#include <QCommandLineParser>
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

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalSockets[1], &byte, 1);
}

void print(const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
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
    if (::lstat(link.constData(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        *error = QStringLiteral("%1 exists and is not a symbolic link").arg(linkPath);
        return false;
    }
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
    if (!linkPath.isEmpty() && !target.isEmpty() && QFile::symLinkTarget(linkPath) == target)
        QFile::remove(linkPath);
}

QString printable(const QByteArray &line)
{
    QString text;
    for (const char c : line) {
        const auto u = uchar(c);
        text += u >= 0x20 && u < 0x7f ? QString(QLatin1Char(c))
                                      : QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quellnode-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated Quellnode controller on a pseudo-terminal. Open the printed device (or the "
        "link) as the serial port in QuellnodeTools.\n\nThe options marked Fault make the line "
        "misbehave as real ones do now and then, to try the tool against it; they combine."));
    parser.addHelpOption();
    const QCommandLineOption codeOption({QStringLiteral("c"), QStringLiteral("code")},
                                        QStringLiteral("Authorization code (default 1234)."),
                                        QStringLiteral("code"), QStringLiteral("1234"));
    const QCommandLineOption linkOption(
        {QStringLiteral("l"), QStringLiteral("link")},
        QStringLiteral("Symbolic link to the device (default /tmp/quellnode-sim)."),
        QStringLiteral("path"), QStringLiteral("/tmp/quellnode-sim"));
    const QCommandLineOption noLinkOption(QStringLiteral("no-link"),
                                          QStringLiteral("Create no symbolic link."));
    const QCommandLineOption unlockedOption(QStringLiteral("unlocked"),
                                            QStringLiteral("Start logged in."));
    const QCommandLineOption gapOption(
        QStringLiteral("reply-gap"),
        QStringLiteral("Pause after each reply before the next command, in ms (default 20)."),
        QStringLiteral("ms"), QStringLiteral("20"));
    const QCommandLineOption driftOption(
        QStringLiteral("drift"),
        QStringLiteral("Period of the drift of measured values, in ms; 0 off (default 1000)."),
        QStringLiteral("ms"), QStringLiteral("1000"));
    const QCommandLineOption chunksOption(
        QStringLiteral("chunks"),
        QStringLiteral("Fault: send replies in random pieces of up to this many bytes."),
        QStringLiteral("bytes"), QStringLiteral("0"));
    const QCommandLineOption chunkDelayOption(
        QStringLiteral("chunk-delay"),
        QStringLiteral("Fault: random pause of up to this many ms between pieces."),
        QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption noiseOption(
        QStringLiteral("noise"),
        QStringLiteral("Fault: an unsolicited modem line before replies."));
    const QCommandLineOption crOnlyOption(QStringLiteral("cr-only"),
                                          QStringLiteral("Fault: text lines end in CR alone."));
    const QCommandLineOption trailingOption(
        QStringLiteral("trailing-text"),
        QStringLiteral("Fault: every reply is followed by an OK line in the same write."));
    const QCommandLineOption dropOption(
        QStringLiteral("drop-after"),
        QStringLiteral("Fault: hang up the line after this many commands."), QStringLiteral("n"),
        QStringLiteral("0"));
    const QCommandLineOption reconnectOption(
        QStringLiteral("reconnect"),
        QStringLiteral("After a hang-up, offer a new line after this many ms; 0 quits "
                       "(default 3000)."),
        QStringLiteral("ms"), QStringLiteral("3000"));
    const QCommandLineOption seedOption(
        QStringLiteral("seed"),
        QStringLiteral("Random seed for drift and faults (default random)."), QStringLiteral("n"),
        QStringLiteral("0"));
    const QCommandLineOption logOption(
        QStringLiteral("log"),
        QStringLiteral("Append every byte received from the tool, exactly as it came, to this "
                       "file (written through at once)."),
        QStringLiteral("file"));
    const QCommandLineOption quietOption({QStringLiteral("q"), QStringLiteral("quiet")},
                                         QStringLiteral("Do not log the received lines."));
    parser.addOptions({codeOption, linkOption, noLinkOption, unlockedOption, gapOption, driftOption,
                       chunksOption, chunkDelayOption, noiseOption, crOnlyOption, trailingOption,
                       dropOption, reconnectOption, seedOption, logOption, quietOption});
    parser.process(app);

    bool allNumbers = true;
    const auto number = [&](const QCommandLineOption &option) {
        bool ok = false;
        const int value = parser.value(option).toInt(&ok);
        if (!ok || value < 0) {
            printError(
                QStringLiteral("--%1 needs a number of 0 or more").arg(option.names().last()));
            allNumbers = false;
        }
        return value;
    };
    SimOptions options;
    options.code = parser.value(codeOption).toLocal8Bit();
    options.startUnlocked = parser.isSet(unlockedOption);
    options.replyGapMs = number(gapOption);
    options.driftIntervalMs = number(driftOption);
    options.chunkMaxBytes = number(chunksOption);
    options.chunkMaxDelayMs = number(chunkDelayOption);
    options.noiseLines = parser.isSet(noiseOption);
    options.crOnlyLineEnds = parser.isSet(crOnlyOption);
    options.trailingText = parser.isSet(trailingOption);
    options.dropAfterCommands = number(dropOption);
    options.seed = quint32(number(seedOption));
    const int reconnectMs = number(reconnectOption);
    if (!allNumbers)
        return 2;
    if (options.code.isEmpty()) {
        printError(QStringLiteral("the code must not be empty"));
        return 2;
    }
    const QString linkPath = parser.isSet(noLinkOption) ? QString() : parser.value(linkOption);
    const bool quiet = parser.isSet(quietOption);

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
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);

    SimController sim(options);
    QString device;

    // Opens a line, points the link at it and tells the user where it is.
    const auto offerLine = [&]() -> bool {
        QString error;
        if (!sim.start(&error)) {
            printError(error);
            return false;
        }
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
    if (parser.isSet(logOption)) {
        log.setFileName(parser.value(logOption));
        if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            printError(QStringLiteral("cannot open the log %1: %2")
                           .arg(log.fileName(), log.errorString()));
            return 1;
        }
        QObject::connect(&sim, &SimController::bytesReceived, &app,
                         [&log](const QByteArray &data) { log.write(data); });
    }

    if (!quiet) {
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
        if (reconnectMs == 0) {
            QCoreApplication::exit(0);
            return;
        }
        QTimer::singleShot(reconnectMs, &app, [&] {
            if (!offerLine())
                QCoreApplication::exit(1);
        });
    });

    int status = 1;
    if (offerLine())
        status = app.exec();
    removeLink(linkPath, device);
    print(QStringLiteral("Simulator stopped."));
    return status;
}
