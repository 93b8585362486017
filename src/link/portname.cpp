// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "portname.h"

#include "networkaddress.h"

#include <QRegularExpression>

namespace PortName {

QString devicePath(const QString &portName)
{
    // The anchors keep the range exact: "com7" matches, while "COM0", "COM01" and "COM21" do not
    // and end up under /dev as typed.
    static const QRegularExpression com(QStringLiteral("^COM([1-9]|1[0-9]|20)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    // Tested first, since a network name would otherwise get "/dev/" put before it. One that does
    // not parse comes back trimmed.
    if (NetworkAddress::looksLikeNetwork(portName)) {
        const std::optional<NetworkAddress> address = NetworkAddress::parse(portName);
        return address ? address->toString() : portName.trimmed();
    }
    const QRegularExpressionMatch m = com.match(portName);
    // COM1 becomes /dev/ttyS0 and COM20 becomes /dev/ttyS19.
    if (m.hasMatch())
        return QStringLiteral("/dev/ttyS%1").arg(m.captured(1).toInt() - 1);
    if (portName.startsWith(QLatin1Char('/')))
        return portName;
    return QStringLiteral("/dev/") + portName;
}

bool isNetwork(const QString &portName)
{
    return NetworkAddress::looksLikeNetwork(portName);
}

QString openErrorText(const QString &devicePath)
{
    return QStringLiteral("Could not open device ") + devicePath;
}

} // namespace PortName
