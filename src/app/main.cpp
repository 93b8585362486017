// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/tformprogram.h"
#include "link/translation.h"
#include "version.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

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
    // While the controller talks, the console repaints a band of the window 25 times a second.
    // Through X's shared memory each of those paints first waits for a round trip to the X
    // server (Qt must know the server has read the last picture before drawing over it): a
    // wake-up of the program, of its X thread and of the server every paint. Sent in the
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
    window.show();
    return app.exec();
}
