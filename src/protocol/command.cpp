// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "command.h"

#include <QString>

namespace Command {

QByteArray line(QByteArrayView command)
{
    return command.toByteArray() + "\r\n";
}

QByteArray line(QStringView text)
{
    return text.toUtf8() + "\r\n";
}

QByteArray typedLine(QStringView text)
{
    return text.toUtf8() + '\r';
}

} // namespace Command
