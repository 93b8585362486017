// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "profilefile.h"

#include "secrets.h"

#include "protocol/commands.h"
#include "replies/replyscanner.h"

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

// The texts the controller sends as notifications: their lines are CR LF pairs.
bool isNotificationText(SettingsField field)
{
    const QLatin1String name(Settings::name(field));
    return name.endsWith(QLatin1String("DES_H")) || name.endsWith(QLatin1String("DES_L")) ||
           name.endsWith(QLatin1String("DES_UP")) || name.endsWith(QLatin1String("DES_DOWN")) ||
           field == SettingsField::VIN_UP || field == SettingsField::VIN_DOWN;
}

QString byteName(char byte)
{
    return QStringLiteral("0x") +
           QString::number(uchar(byte), 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// Why the value would corrupt what the controller sends back; empty when it would not. A byte
// 1E splits the next settings dump into one item more, so every later field shifts; a start
// marker makes the scanner take the reply from the middle of the value.
QString corruption(QByteArrayView value, bool lineBreaks)
{
    using ReplyScanner::NumberListFrame;
    using ReplyScanner::SettingsDumpFrame;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char byte = value[i];
        if (lineBreaks && byte == '\r' && i + 1 < value.size() && value[i + 1] == '\n') {
            ++i;
            continue;
        }
        if (uchar(byte) < 0x20 || byte == '\x7f')
            return QStringLiteral("bajt sterujący %1 na pozycji %2").arg(byteName(byte)).arg(i + 1);
        if (byte == SettingsDumpFrame.startMarker || byte == NumberListFrame.startMarker)
            return QStringLiteral("znak „%1” (%2) na pozycji %3, który zaczyna odpowiedź "
                                  "sterownika")
                .arg(QLatin1Char(byte))
                .arg(byteName(byte))
                .arg(i + 1);
    }
    // Four end markers of any reply, with two bytes after them at the end of a read, would
    // make the scanner see a reply that is not there.
    for (const char marker : {SettingsDumpFrame.endMarker, NumberListFrame.endMarker,
                              ReplyScanner::InputReadingFrame.endMarker}) {
        const qsizetype at = value.indexOf(QByteArray(4, marker));
        if (at >= 0)
            return QStringLiteral("cztery znaki „%1” (%2) od pozycji %3, które kończą "
                                  "odpowiedź sterownika")
                .arg(QLatin1Char(marker))
                .arg(byteName(marker))
                .arg(at + 1);
    }
    return QString();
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
    QString notice;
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
        const QString corrupt = corruption(*value, isNotificationText(*field));
        if (!corrupt.isEmpty())
            return failure(QStringLiteral("Wartość pola %1 zawiera %2. Nic nie wysłano.")
                               .arg(it.key(), corrupt));
        // A text's further lines reach the controller as lines of their own: one that reads
        // as a command would run it ("code=", "settingsreset=1").
        const QList<QByteArray> lines = value->split('\n');
        for (int line = 1; line < lines.size(); ++line) {
            if (Commands::isCommandLine(lines[line]))
                return failure(QStringLiteral("Wartość pola %1 ma w wierszu %2 polecenie "
                                              "sterownika „%3”, które sterownik by wykonał. "
                                              "Nic nie wysłano.")
                                   .arg(it.key())
                                   .arg(line + 1)
                                   .arg(Secrets::shownCommand(lines[line].trimmed())));
        }
        if (*field == SettingsField::GPRSAPN && Secrets::hasGprsPassword(*value)) {
            notice = QStringLiteral("Profil zawierał hasło GPRS (pole GPRSAPN); pominięto je: "
                                    "hasła nie przechowuje się w profilu, ustaw je ręcznie.");
            profile.settings[std::size_t(*field)] = Secrets::withoutGprsPassword(*value);
            continue;
        }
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
        const QString corrupt = corruption(*value, false);
        if (!corrupt.isEmpty())
            return failure(QStringLiteral("Numer %1 zawiera %2. Nic nie wysłano.")
                               .arg(*slot)
                               .arg(corrupt));
        if (value->size() > MaxNumberBytes)
            return failure(QStringLiteral("Numer %1 ma %2 bajtów, a strona numerów wysyła "
                                          "najwyżej %3.")
                               .arg(*slot)
                               .arg(value->size())
                               .arg(MaxNumberBytes));
        profile.numbers.insert(*slot, *value);
    }
    return {profile, QString(), notice};
}

} // namespace ProfileFile
