// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "replies/settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>

#include <array>
#include <optional>

// A controller's setup as an installer keeps it: the settings by field and the phone numbers
// by slot, as bytes exactly as the controller reported them, and when it was taken. A field
// or slot the profile does not hold is neither compared nor restored, so a hand-made profile
// may hold only the values it is about. The authorization code and the SIM PIN are never
// part of a profile: it must not carry secrets, and restoring it must not lock anyone out.
// For the same reason the GPRS value is kept without its password ("apn","user",""): it is
// compared on the APN and the user, and set by hand where they differ.
struct Profile
{
    std::array<std::optional<QByteArray>, SettingsFieldCount> settings;
    QMap<int, QByteArray> numbers; // slot, counted from 1, as "number=" counts
    QDateTime saved;

    static bool isSecret(SettingsField field)
    {
        return field == SettingsField::CODE || field == SettingsField::PIN;
    }

    // Every field but the secrets, and one slot per entry of the number list (entry i is
    // slot i + 1).
    static Profile taken(const Settings &settings, const QList<QByteArray> &numberEntries,
                         const QDateTime &when);
};
