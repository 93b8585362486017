// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settingsdump.h"

#include "replyscanner.h"

#include <array>

namespace SettingsDump {

namespace {

// What each GPRS part is, for the error message.
constexpr std::array<const char *, GprsPartCount> GprsPartNames = {"APN", "użytkownik", "hasło"};

QString missingSettingText(int entry)
{
    return QStringLiteral("Niepełna odpowiedź urządzenia: brak pozycji %1 (%2) listy ustawień.")
        .arg(entry)
        .arg(QLatin1String(Settings::name(static_cast<SettingsField>(entry))));
}

QString missingGprsPartText(int part)
{
    return QStringLiteral("Niepełna odpowiedź urządzenia: brak pozycji %1 (%2) wartości GPRSAPN.")
        .arg(part)
        .arg(QString::fromUtf8(GprsPartNames[std::size_t(part)]));
}

} // namespace

Outcome apply(Settings &settings, const QList<QByteArray> &items)
{
    Outcome outcome;
    for (int i = 0; i < SettingsFieldCount; ++i) {
        if (i >= items.size()) {
            outcome.errorText = missingSettingText(i);
            return outcome;
        }
        settings.assign(static_cast<SettingsField>(i), items[i]);
        outcome.storedFields = i + 1;
    }

    // The stored value is split, so a value cut to the field's capacity loses its closing
    // quote and the last byte kept is skipped in its place.
    const QList<QByteArray> parts = ReplyScanner::splitGprs(settings.view(SettingsField::GPRSAPN));
    for (int k = 0; k < GprsPartCount; ++k) {
        if (k >= parts.size()) {
            outcome.errorText = missingGprsPartText(k);
            return outcome;
        }
        outcome.gprsParts.append(parts[k]);
    }

    outcome.url = settings.bytes(SettingsField::HTTPURL);
    outcome.delay = settings.bytes(SettingsField::TIME);
    return outcome;
}

} // namespace SettingsDump
