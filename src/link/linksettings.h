// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// What the tool remembers about the link between runs (QSettings, in the user's
// configuration folder, a file named after the application): the port last opened and
// whether to reconnect by itself.
namespace LinkSettings {

QString fileName();

// The port box text of the last successful open; empty before the first.
QString lastPort();
void setLastPort(const QString &portName);

// On unless the user has turned it off.
bool autoReconnect();
void setAutoReconnect(bool on);

} // namespace LinkSettings
