#include "command.h"

#include <QString>

namespace Command {

QByteArray line(QStringView text)
{
    return text.toUtf8() + "\r\n";
}

QByteArray typedLine(QStringView text)
{
    return text.toUtf8() + '\r';
}

} // namespace Command
