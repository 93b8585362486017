// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "linksettings.h"

#include <QCoreApplication>
#include <QSettings>

namespace LinkSettings {

namespace {

// The program is "quellnode-tools"; a test program has a file of its own, so tests that run
// side by side do not change each other's settings.
QSettings store()
{
    return QSettings(QStringLiteral("quellnode-tools"), QCoreApplication::applicationName());
}

const QString LastPortKey = QStringLiteral("link/lastPort");
const QString AutoReconnectKey = QStringLiteral("link/autoReconnect");

} // namespace

QString fileName()
{
    return store().fileName();
}

QString lastPort()
{
    return store().value(LastPortKey).toString();
}

void setLastPort(const QString &portName)
{
    store().setValue(LastPortKey, portName);
}

bool autoReconnect()
{
    return store().value(AutoReconnectKey, true).toBool();
}

void setAutoReconnect(bool on)
{
    store().setValue(AutoReconnectKey, on);
}

} // namespace LinkSettings
