// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// Maps what the user types into the port box onto a device of this system.
// "COM1" to "COM20" are the first twenty serial ports (on Linux COMn is /dev/ttyS<n-1>);
// a full path (/dev/ttyUSB0, /dev/pts/3) is used as typed; "rfc2217://HOST:PORT" and
// "tcp://HOST:PORT" name a line behind a network gateway (NetworkAddress) and stay network
// names, in their usual form; any other text names a device under /dev.
namespace PortName {

QString devicePath(const QString &portName);

// Whether the name is a network one (see NetworkAddress), well formed or not.
bool isNetwork(const QString &portName);

// The text of the error when the device cannot be opened.
QString openErrorText(const QString &devicePath);

} // namespace PortName
