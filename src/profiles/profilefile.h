// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "profile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QString>

#include <optional>

// The profile file: indented JSON that a person can read, review and keep in version control.
//
//     {
//         "format": "QuellnodeTools profile",
//         "formatVersion": 1,
//         "saved": "2026-12-16T09:52:42Z",
//         "settings": { "NAME": "Kotłownia", "VINHIS": "50", ... },
//         "numbers": { "1": "+48600100200", "2": " ", ... }
//     }
//
// A value is a JSON string when its bytes are valid UTF-8 that comes back byte for byte;
// otherwise (a text cut inside a letter, another encoding) it is {"hex": "4b6fc5"}, so every
// byte the controller sent comes back exactly.
namespace ProfileFile {

inline constexpr int FormatVersion = 1;

QByteArray write(const Profile &profile);

struct ReadResult
{
    std::optional<Profile> profile;
    // Why the bytes are not a profile this program can use, for the user; empty on success.
    QString errorText;
    // What was left out of a profile that is used all the same (a GPRS password), for the
    // user; empty when nothing was.
    QString notice = {};
};

// The longest phone number the Numbers page's field can hold and send.
inline constexpr int MaxNumberBytes = 32767;

// Refuses anything it does not understand: not a profile, a newer format, an unknown key or
// field, CODE or PIN, a value of the wrong kind or longer than its field holds. Refuses too
// what would corrupt the line: in any value a control byte (NUL, the dump's separator 1E, a
// line break but the CR LF pairs of a notification text), a start marker of the settings dump
// or the number list, or a run of four end markers; a phone number longer than the Numbers
// page sends. A GPRS password is left out, with a notice.
ReadResult read(QByteArrayView bytes);

QJsonValue encodeValue(QByteArrayView value);
std::optional<QByteArray> decodeValue(const QJsonValue &value);

} // namespace ProfileFile
