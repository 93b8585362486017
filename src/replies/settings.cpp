// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings.h"

#include <algorithm>
#include <cstring>

namespace {

// Checked at compile time: a capacity of 256 would wrap to length 0 in assign().
constexpr bool capacitiesFitLengthByte()
{
    for (const SettingsFieldInfo &f : SettingsFields) {
        if (f.capacity < 1 || f.capacity > 255)
            return false;
    }
    return true;
}
static_assert(capacitiesFitLengthByte(), "a field's length must fit its one-byte prefix");

} // namespace

void Settings::assign(SettingsField field, QByteArrayView value)
{
    const auto index = static_cast<std::size_t>(field);
    const auto kept = std::min<qsizetype>(value.size(), capacity(field));
    // memmove, since value may be a view into this same record; an empty value copies nothing.
    if (kept > 0)
        std::memmove(m_storage.data() + SettingsFieldOffsets[index], value.data(),
                     std::size_t(kept));
    // Older bytes beyond the new length stay in storage but are not read: "12" stored over "1234"
    // reads back as "12".
    m_lengths[index] = static_cast<std::uint8_t>(kept);
}

QByteArrayView Settings::view(SettingsField field) const
{
    const auto index = static_cast<std::size_t>(field);
    return QByteArrayView(m_storage.data() + SettingsFieldOffsets[index], m_lengths[index]);
}

QString Settings::text(SettingsField field) const
{
    // A character that assign() cut in half decodes to a replacement character here, while view()
    // keeps the raw bytes.
    return QString::fromUtf8(view(field));
}
