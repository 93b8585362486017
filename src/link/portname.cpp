#include "portname.h"

#include <QRegularExpression>

namespace PortName {

QString devicePath(const QString &portName)
{
    static const QRegularExpression com(QStringLiteral("^COM([1-9]|1[0-9]|20)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = com.match(portName);
    if (m.hasMatch())
        return QStringLiteral("/dev/ttyS%1").arg(m.captured(1).toInt() - 1);
    if (portName.startsWith(QLatin1Char('/')))
        return portName;
    return QStringLiteral("/dev/") + portName;
}

QString openErrorText(const QString &devicePath)
{
    return QStringLiteral("Could not open device ") + devicePath;
}

} // namespace PortName
