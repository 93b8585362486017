#include "profilecomparison.h"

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
        if (!wanted || Profile::isSecret(info.field) || settings.view(info.field) == *wanted)
            continue;
        found.append({info.field, 0, settings.bytes(info.field), *wanted,
                      FieldRestore::setting(info.field, *wanted)});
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
