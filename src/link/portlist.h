// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "portinfo.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The serial devices of this machine. Everything that wants them takes a Source, so a test
// can say which devices there are (a pseudo-terminal is never listed by the system).
namespace PortList {

using Source = std::function<QList<PortInfo>()>;

// The devices the system lists now (QSerialPortInfo), with their stable links from byIdDir.
QList<PortInfo> system(const QString &byIdDir = QStringLiteral("/dev/serial/by-id"));
Source systemSource();

// The link in byIdDir that points at devicePath; empty when none does.
QString stableLink(const QString &devicePath, const QString &byIdDir);

// What the device is, one fact a line, in the interface's language: for the port box's item.
QString toolTip(const PortInfo &port);

// The device whose path (after resolving links) is devicePath, if it is listed.
std::optional<PortInfo> findByPath(const QList<PortInfo> &ports, const QString &devicePath);

} // namespace PortList
