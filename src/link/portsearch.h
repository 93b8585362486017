// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

class SerialLink;

// The port search: which of COM1..COM20 can be opened.
namespace PortSearch {

// Opens and closes COM1 to COM20 in turn through the link and calls opened() with each name
// that opened. The first port that cannot be opened ends the search: false, with the link's
// open error in error.
bool run(SerialLink &link, const std::function<void(const QString &name)> &opened, QString *error);

// The console line that reports an opened port, on a line of its own after what the
// console holds.
QByteArray reportLine(const QString &name, QByteArrayView console);

} // namespace PortSearch
