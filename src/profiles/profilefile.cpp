#include "profilefile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>

namespace ProfileFile {

namespace {

const QString FormatKey = QStringLiteral("format");
const QString FormatName = QStringLiteral("QuellnodeTools profile");
const QString VersionKey = QStringLiteral("formatVersion");
const QString SavedKey = QStringLiteral("saved");
const QString SettingsKey = QStringLiteral("settings");
const QString NumbersKey = QStringLiteral("numbers");
const QString HexKey = QStringLiteral("hex");

std::optional<SettingsField> fieldNamed(const QString &name)
{
    for (const SettingsFieldInfo &info : SettingsFields) {
        if (name == QLatin1String(info.name))
            return info.field;
    }
    return std::nullopt;
}

// A slot is a decimal number from 1, written without a sign or leading zeros.
std::optional<int> slotNamed(const QString &key)
{
    bool ok = false;
    const int slot = key.toInt(&ok);
    if (!ok || slot < 1 || QString::number(slot) != key)
        return std::nullopt;
    return slot;
}

ReadResult failure(const QString &text)
{
    return {std::nullopt, text};
}

} // namespace

QJsonValue encodeValue(QByteArrayView value)
{
    const QString text = QString::fromUtf8(value);
    if (text.toUtf8() == value)
        return text;
    return QJsonObject{{HexKey, QString::fromLatin1(value.toByteArray().toHex())}};
}

std::optional<QByteArray> decodeValue(const QJsonValue &value)
{
    if (value.isString())
        return value.toString().toUtf8();
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    if (object.size() != 1 || !object.value(HexKey).isString())
        return std::nullopt;
    const QString hex = object.value(HexKey).toString();
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    // fromHex skips what is not a digit: only an exact, even run of hex digits is a value.
    if (bytes.toHex() != hex.toLatin1().toLower())
        return std::nullopt;
    return bytes;
}

QByteArray write(const Profile &profile)
{
    QJsonObject settings;
    for (const SettingsFieldInfo &info : SettingsFields) {
        const std::optional<QByteArray> &value = profile.settings[std::size_t(info.field)];
        if (value && !Profile::isSecret(info.field))
            settings.insert(QLatin1String(info.name), encodeValue(*value));
    }
    QJsonObject numbers;
    for (auto it = profile.numbers.cbegin(); it != profile.numbers.cend(); ++it)
        numbers.insert(QString::number(it.key()), encodeValue(it.value()));

    QJsonObject root{{FormatKey, FormatName},
                     {VersionKey, FormatVersion},
                     {SettingsKey, settings},
                     {NumbersKey, numbers}};
    if (profile.saved.isValid())
        root.insert(SavedKey, profile.saved.toUTC().toString(Qt::ISODate));
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

ReadResult read(QByteArrayView bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.toByteArray(), &parseError);
    if (!document.isObject() || document.object().value(FormatKey) != FormatName)
        return failure(QStringLiteral("To nie jest plik profilu QuellnodeTools."));
    const QJsonObject root = document.object();

    const QJsonValue version = root.value(VersionKey);
    if (!version.isDouble())
        return failure(QStringLiteral("Profil nie podaje wersji swojego formatu."));
    if (version.toDouble() != FormatVersion)
        return failure(
            QStringLiteral("Profil ma wersję formatu %1, a ten program zna tylko wersję %2.")
                .arg(version.toVariant().toString())
                .arg(FormatVersion));

    const QStringList known = {FormatKey, VersionKey, SavedKey, SettingsKey, NumbersKey};
    for (const QString &key : root.keys()) {
        if (!known.contains(key))
            return failure(QStringLiteral("Nieznana pozycja profilu: %1.").arg(key));
    }

    Profile profile;
    if (root.contains(SavedKey)) {
        profile.saved = QDateTime::fromString(root.value(SavedKey).toString(), Qt::ISODate);
        if (!profile.saved.isValid())
            return failure(QStringLiteral("Nieprawidłowa data zapisu profilu."));
    }

    const QJsonValue settingsValue = root.value(SettingsKey);
    if (!settingsValue.isUndefined() && !settingsValue.isObject())
        return failure(QStringLiteral("Pozycja \"settings\" profilu nie jest listą pól."));
    const QJsonObject settings = settingsValue.toObject();
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) {
        const std::optional<SettingsField> field = fieldNamed(it.key());
        if (!field)
            return failure(QStringLiteral("Nieznane pole profilu: %1.").arg(it.key()));
        if (Profile::isSecret(*field))
            return failure(QStringLiteral("Profil zawiera pole %1: kod autoryzacji i PIN karty "
                                          "SIM nie mogą być zapisane w profilu.")
                               .arg(it.key()));
        const std::optional<QByteArray> value = decodeValue(it.value());
        if (!value)
            return failure(QStringLiteral("Nieprawidłowa wartość pola %1.").arg(it.key()));
        if (value->size() > Settings::capacity(*field))
            return failure(QStringLiteral("Wartość pola %1 ma %2 bajtów, a pole mieści "
                                          "najwyżej %3.")
                               .arg(it.key())
                               .arg(value->size())
                               .arg(Settings::capacity(*field)));
        profile.settings[std::size_t(*field)] = *value;
    }

    const QJsonValue numbersValue = root.value(NumbersKey);
    if (!numbersValue.isUndefined() && !numbersValue.isObject())
        return failure(QStringLiteral("Pozycja \"numbers\" profilu nie jest listą numerów."));
    const QJsonObject numbers = numbersValue.toObject();
    for (auto it = numbers.constBegin(); it != numbers.constEnd(); ++it) {
        const std::optional<int> slot = slotNamed(it.key());
        if (!slot)
            return failure(
                QStringLiteral("Nieprawidłowa pozycja listy numerów: %1.").arg(it.key()));
        const std::optional<QByteArray> value = decodeValue(it.value());
        if (!value)
            return failure(QStringLiteral("Nieprawidłowa wartość numeru %1.").arg(*slot));
        profile.numbers.insert(*slot, *value);
    }
    return {profile, QString()};
}

} // namespace ProfileFile
