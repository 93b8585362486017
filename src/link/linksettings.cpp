#include "linksettings.h"

#include <QSettings>

namespace LinkSettings {

namespace {

QSettings store()
{
    return QSettings(QStringLiteral("quellnode-tools"), QStringLiteral("quellnode-tools"));
}

const QString LastPortKey = QStringLiteral("link/lastPort");
const QString AutoReconnectKey = QStringLiteral("link/autoReconnect");

} // namespace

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
