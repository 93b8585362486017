// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "settings.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Storing a settings dump: the items go into Settings in dump order, then the stored GPRS
// value is split for the GSM page, then the stored URL and reboot delay go to their edit
// fields. A dump that is too short stops at the first missing entry: what was done before
// stays done, nothing after it is done, and the user sees an error.
namespace SettingsDump {

struct Outcome
{
    // Fields VERSION onwards (in SettingsField order) that now hold the dump's items.
    int storedFields = 0;
    // Values for EdAPN, EdUser and EdPWD, in this order, as bytes. Fewer than three when the
    // GPRS value has fewer parts: the fields from the first missing part on keep their text.
    QList<QByteArray> gprsParts;
    // Values for EdURL and EdTime1: present only when everything before succeeded.
    std::optional<QByteArray> url;
    std::optional<QByteArray> delay;
    // Not empty when an entry was missing: report it through the application-wide error
    // handler once the texts above are set. Nothing else of this dump is done.
    QString errorText;

    bool failed() const { return !errorText.isEmpty(); }
};

// The GPRS value splits into three parts, in the order of its edit fields.
inline constexpr int GprsPartCount = 3;

Outcome apply(Settings &settings, const QList<QByteArray> &items);

} // namespace SettingsDump
