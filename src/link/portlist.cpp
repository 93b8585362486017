// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "portlist.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QStringList>

namespace PortList {

namespace {

// The path a device is known by once links are resolved; the path itself when it is gone.
QString resolved(const QString &path)
{
    // canonicalFilePath() is empty for a path that does not exist; keeping the path as given lets
    // a missing device still be compared by its text.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

} // namespace

QList<PortInfo> system(const QString &byIdDir)
{
    QList<PortInfo> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        PortInfo port;
        port.name = info.portName();
        port.path = info.systemLocation();
        port.description = info.description();
        port.manufacturer = info.manufacturer();
        port.serialNumber = info.serialNumber();
        port.stableLink = stableLink(port.path, byIdDir);
        // Set only when both numbers are told, so a zero in either field below need not be read as
        // a real identifier.
        port.hasIds = info.hasVendorIdentifier() && info.hasProductIdentifier();
        port.vendorId = info.vendorIdentifier();
        port.productId = info.productIdentifier();
        ports.append(port);
    }
    return ports;
}

Source systemSource()
{
    // Each call of the returned function lists the devices anew, with the default folder of links.
    return [] { return system(); };
}

QString stableLink(const QString &devicePath, const QString &byIdDir)
{
    const QString target = resolved(devicePath);
    const QDir dir(byIdDir);
    // QDir::System is needed because the links lead to device nodes, which are not regular files.
    // Sorting by name makes the choice steady when several links lead to one device: the first
    // wins. A missing folder gives no entries, hence an empty result.
    for (const QString &entry : dir.entryList(QDir::System | QDir::Files, QDir::Name)) {
        const QString link = dir.filePath(entry);
        if (QFileInfo(link).canonicalFilePath() == target)
            return link;
    }
    return QString();
}

QString toolTip(const PortInfo &port)
{
    QStringList lines{port.path};
    // On Linux the first twenty built-in ports are also COM1..COM20 in the port box.
    static const QRegularExpression builtIn(QStringLiteral("^ttyS([0-9]|1[0-9])$"));
    const QRegularExpressionMatch m = builtIn.match(port.name);
    // ttyS0 gives COM1 and ttyS19 gives COM20, the reverse of PortName::devicePath(); ttyS20 does
    // not match and gets no such line.
    if (m.hasMatch())
        lines << QStringLiteral("To samo co COM%1").arg(m.captured(1).toInt() + 1);
    if (!port.description.isEmpty())
        lines << QStringLiteral("Opis: ") + port.description;
    if (!port.manufacturer.isEmpty())
        lines << QStringLiteral("Producent: ") + port.manufacturer;
    if (!port.serialNumber.isEmpty())
        lines << QStringLiteral("Numer seryjny: ") + port.serialNumber;
    if (!port.stableLink.isEmpty())
        lines << QStringLiteral("Stała nazwa: ") + port.stableLink;
    return lines.join(QLatin1Char('\n'));
}

std::optional<PortInfo> findByPath(const QList<PortInfo> &ports, const QString &devicePath)
{
    const QString target = resolved(devicePath);
    for (const PortInfo &port : ports)
        if (port.path == devicePath || resolved(port.path) == target)
            return port;
    return std::nullopt;
}

} // namespace PortList
