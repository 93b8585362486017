// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/tformprogram.h"
#include "link/translation.h"
#include "version.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A signal handler may only do async-signal-safe things, so it only wakes the event loop,
// which then ends the program the ordinary way: the open port is closed and its lock file
// removed. Killed where it stood, the program left the lock behind, and a lock another
// user cannot remove keeps that port from everyone until someone deletes it by hand.
int stopSockets[2] = {-1, -1};

void onStopSignal(int signal)
{
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(stopSockets[1], &byte, 1);
    // A second one ends the program at once, should the first find it stuck.
    ::signal(signal, SIG_DFL);
}

void endOnStopSignals(QWidget *window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, stopSockets) != 0)
        return;
    auto *notifier = new QSocketNotifier(stopSockets[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        unsigned char signal = 0;
        if (::read(stopSockets[0], &signal, 1) != 1)
            return;
        // As when the person closes the window: the port is closed first, and nothing
        // still waiting in it is handed on. Then every event loop ends, a dialog's too;
        // what runs after a dialog finds the loop ended and returns as well. The exit status
        // is the shell's for a signal.
        window->close();
        QCoreApplication::exit(128 + signal);
    });
    struct sigaction action
    {
    };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

// --help and --version are answered before the window's toolkit starts, so that they work
// where there is no display (a terminal over ssh, a package check). Every other argument is
// Qt's (-platform, -display, -style).
bool answeredFromCommandLine(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::fputs("quellnode-tools " QUELLNODE_VERSION "\n", stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(
                "Sposób użycia: quellnode-tools [opcje Qt]\n"
                "Konfiguracja i serwis sterownika Quellnode przez port szeregowy albo przez\n"
                "bramkę ser2net w sieci. Port, logowanie i wszystko inne wybiera się w oknie.\n"
                "\n"
                "Opcje:\n"
                "  -h, --help     Pokazuje tę pomoc.\n"
                "  -v, --version  Pokazuje wersję programu.\n"
                "\n"
                "Pozostałe opcje (-platform, -display, -style) są opcjami Qt.\n"
                "quellnode-cli stosuje profile na wielu sterownikach bez okna,\n"
                "quellnode-sim udaje sterownik na pseudoterminalu.\n",
                stdout);
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (answeredFromCommandLine(argc, argv))
        return 0;
    // While the controller talks, the console repaints a band of the window 12 or 13 times a
    // second. Through X's shared memory each of those paints first waits for a round trip to
    // the X server (Qt must know the server has read the last picture before drawing over it):
    // a wake-up of the program, of its X thread and of the server every paint. Sent in the
    // request itself, the band's pixels need no wait. A value set by the person starting the
    // program is left as it is.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quellnode-tools"));
    QApplication::setApplicationVersion(QStringLiteral(QUELLNODE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.quellnode.QuellnodeTools"));
    installPolishTranslation(&app);

    TFormProgram window;
    endOnStopSignals(&window);
    window.show();
    return app.exec();
}
