// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "networkaddress.h"
#include "networkport.h"
#include "portinfo.h"

#include <QList>
#include <QSerialPort>
#include <QString>

// Why a device could not be opened, and what the user can do about it, told below the first
// line of the open error. The cause comes from Qt's error code and the device node itself,
// never from Qt's English text: Qt reports a device the user may not open and one that another
// program holds (its lock file, or the exclusive access it takes) with the same code, and only
// the node's permissions tell them apart.
namespace OpenFailure {

enum class Cause
{
    Missing,   // no such device (an adapter not plugged in, a mistyped name)
    Forbidden, // the user may not read and write it
    Busy,      // another program has it open
    Other      // anything else: Qt's own text says what
};

Cause cause(const QString &devicePath, QSerialPort::SerialPortError error);

// The lines that go below "Could not open device <path>", in the interface's language.
// systemText is Qt's error text, shown for a cause not known here; present are the serial
// devices of this machine, named when the device asked for is missing.
QString explanation(const QString &devicePath, QSerialPort::SerialPortError error,
                    const QString &systemText, const QList<PortInfo> &present);

// Why a line behind a network gateway could not be opened: the host not found, the connection
// refused, no answer within timeoutMs, the serial settings refused; detail is gensio's word or
// the settings the server answered with.
QString networkExplanation(const NetworkAddress &address, NetworkPort::Failure failure,
                           const QString &detail, int timeoutMs);
// A name that asks for the network but does not say where.
QString malformedAddress(const QString &portName);

} // namespace OpenFailure
