#include "app/tformprogram.h"
#include "link/translation.h"
#include "version.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quellnode-tools"));
    QApplication::setApplicationVersion(QStringLiteral(QUELLNODE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.quellnode.QuellnodeTools"));
    installPolishTranslation(&app);

    TFormProgram window;
    window.show();
    return app.exec();
}
