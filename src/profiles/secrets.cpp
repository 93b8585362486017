// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "secrets.h"

namespace Secrets {

namespace {

// The GPRS value with its password replaced; the value itself when it holds none.
QByteArray replacedGprsPassword(QByteArrayView value, QByteArrayView replacement)
{
    // The GSM page splits at every comma, so the password is all that follows the second.
    qsizetype comma = -1;
    for (int i = 0; i < 2; ++i) {
        comma = value.indexOf(',', comma + 1);
        if (comma < 0)
            return value.toByteArray();
    }
    QByteArrayView password = value.sliced(comma + 1);
    const bool quoted = password.size() >= 2 && password.startsWith('"') && password.endsWith('"');
    if (quoted)
        password = password.sliced(1, password.size() - 2);
    if (password.isEmpty())
        return value.toByteArray();
    QByteArray shown = value.first(comma + 1).toByteArray();
    return quoted ? shown + '"' + replacement.toByteArray() + '"' : shown + replacement.toByteArray();
}

} // namespace

QByteArray maskedGprs(QByteArrayView value)
{
    return replacedGprsPassword(value, Mask);
}

QByteArray withoutGprsPassword(QByteArrayView value)
{
    return replacedGprsPassword(value, {});
}

bool hasGprsPassword(QByteArrayView value)
{
    return withoutGprsPassword(value) != value;
}

QByteArray shownSetting(SettingsField field, QByteArrayView value)
{
    switch (field) {
    case SettingsField::CODE:
    case SettingsField::PIN:
        return value.isEmpty() ? QByteArray() : QByteArray(Mask);
    case SettingsField::GPRSAPN:
        return maskedGprs(value);
    default:
        return value.toByteArray();
    }
}

QByteArray shownCommand(QByteArrayView command)
{
    for (const char *secret : {"code=", "pin="}) {
        if (command.startsWith(secret))
            return QByteArray(secret) + Mask;
    }
    static constexpr QByteArrayView gprs("gprsapn=");
    if (command.startsWith(gprs))
        return gprs.toByteArray() + maskedGprs(command.sliced(gprs.size()));
    return command.toByteArray();
}

} // namespace Secrets
