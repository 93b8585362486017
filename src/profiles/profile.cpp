// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "profile.h"

#include "secrets.h"

Profile Profile::taken(const Settings &settings, const QList<QByteArray> &numberEntries,
                       const QDateTime &when)
{
    Profile profile;
    for (const SettingsFieldInfo &info : SettingsFields) {
        if (isSecret(info.field))
            continue;
        profile.settings[std::size_t(info.field)] =
            info.field == SettingsField::GPRSAPN
                ? Secrets::withoutGprsPassword(settings.view(info.field))
                : settings.bytes(info.field);
    }
    for (int i = 0; i < numberEntries.size(); ++i)
        profile.numbers.insert(i + 1, numberEntries[i]);
    profile.saved = when;
    return profile;
}
