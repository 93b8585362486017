// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "profilecomparison.h"

#include "secrets.h"
#include "shownbytes.h"

QString ProfileDifference::name() const
{
    if (field)
        return QLatin1String(Settings::name(*field));
    return QStringLiteral("numer %1").arg(slot);
}

QString ProfileDifference::restoreText() const
{
    switch (derivation.restore) {
    case Restore::Command:
        return ShownBytes::text(derivation.command);
    case Restore::ByHand:
        return QStringLiteral("ustaw ręcznie");
    case Restore::Informative:
        return QStringLiteral("tylko informacyjnie");
    case Restore::Secret:
        break;
    }
    return QString();
}

namespace ProfileComparison {

QList<ProfileDifference> differences(const Profile &profile, const Settings &settings,
                                     const QList<QByteArray> &numberEntries)
{
    QList<ProfileDifference> found;
    for (const SettingsFieldInfo &info : SettingsFields) {
        const std::optional<QByteArray> &wanted = profile.settings[std::size_t(info.field)];
        if (!wanted || Profile::isSecret(info.field))
            continue;
        // The password is never in a profile: the controller's is neither compared nor shown.
        const QByteArray now = info.field == SettingsField::GPRSAPN
                                   ? Secrets::withoutGprsPassword(settings.view(info.field))
                                   : settings.bytes(info.field);
        if (now == *wanted)
            continue;
        found.append({info.field, 0, now, *wanted, FieldRestore::setting(info.field, *wanted)});
    }
    for (auto it = profile.numbers.cbegin(); it != profile.numbers.cend(); ++it) {
        const int slot = it.key();
        std::optional<QByteArray> now;
        if (slot <= numberEntries.size())
            now = numberEntries[slot - 1];
        if (now == it.value())
            continue;
        found.append({std::nullopt, slot, now, it.value(), FieldRestore::number(slot, it.value())});
    }
    return found;
}

QList<QByteArray> commands(const QList<ProfileDifference> &differences)
{
    QList<QByteArray> lines;
    for (const ProfileDifference &difference : differences) {
        if (difference.derivation.restore == Restore::Command)
            lines.append(difference.derivation.command);
    }
    return lines;
}

QString refusal(const Profile &profile, const QList<QByteArray> &numberEntries)
{
    for (auto it = profile.numbers.cbegin(); it != profile.numbers.cend(); ++it) {
        if (it.key() > numberEntries.size())
            return QStringLiteral("Profil ma numer na pozycji %1, a lista numerów sterownika ma "
                                  "%2 pozycji. Nic nie wysłano.")
                .arg(it.key())
                .arg(numberEntries.size());
    }
    return QString();
}

int valueCount(const Profile &profile)
{
    int count = int(profile.numbers.size());
    for (const SettingsFieldInfo &info : SettingsFields) {
        if (profile.settings[std::size_t(info.field)] && !Profile::isSecret(info.field))
            ++count;
    }
    return count;
}

} // namespace ProfileComparison
