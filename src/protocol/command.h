// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

// Framing of everything the tool says to the controller. Commands the tool builds end in
// CR LF; a line the user types into the console ends in CR alone. Text goes out as UTF-8,
// bytes as they are: no escaping, quoting or length limit.
namespace Command {

QByteArray line(QByteArrayView command);
QByteArray line(QStringView text);
QByteArray typedLine(QStringView text);

} // namespace Command
