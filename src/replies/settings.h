// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>

// The controller's configuration as it last reported it in a settings dump ("setread").
// The fields are in dump order: dump item i goes into field i. Names and spellings
// (ACDPRINT, PT100DES_UP) are the controller's own.
enum class SettingsField
{
    VERSION,
    CODE,
    PIN,
    TIME,
    REMOUNTS,
    ACNUMBER,
    NAME,
    CALL_FUNCTION,
    MONITOR_ONOFF,
    CONFIRM,
    ACDPRINT,
    INP4CON,
    INPD1D_UPDOWN,
    INPD2D_UPDOWN,
    INPD3D_UPDOWN,
    INPD4D_UPDOWN,
    VIN_MONITOR,
    VIN_COMPARE,
    VINHIS,
    GPRSAPN,
    HTTPAUTOSEND,
    HTTPVER,
    DEBUGMODEM,
    INPD1DES_H,
    INPD1DES_L,
    INPD2DES_H,
    INPD2DES_L,
    INPD3DES_H,
    INPD3DES_L,
    INPD4DES_H,
    INPD4DES_L,
    VIN_UP,
    VIN_DOWN,
    PT100DES_UP,
    PT100DES_DOWN,
    INP1ADES_UP,
    INP1ADES_DOWN,
    INP2ADES_UP,
    INP2ADES_DOWN,
    INP3ADES_UP,
    INP3ADES_DOWN,
    HTTPURL,
};

inline constexpr int SettingsFieldCount = 42;

struct SettingsFieldInfo
{
    SettingsField field;
    const char *name;
    int capacity; // bytes, not letters
};

// One row per field, indexed by SettingsField.
inline constexpr std::array<SettingsFieldInfo, SettingsFieldCount> SettingsFields = {{
    {SettingsField::VERSION, "VERSION", 100},
    {SettingsField::CODE, "CODE", 4},
    {SettingsField::PIN, "PIN", 4},
    {SettingsField::TIME, "TIME", 10},
    {SettingsField::REMOUNTS, "REMOUNTS", 1},
    {SettingsField::ACNUMBER, "ACNUMBER", 1},
    {SettingsField::NAME, "NAME", 32},
    {SettingsField::CALL_FUNCTION, "CALL_FUNCTION", 100},
    {SettingsField::MONITOR_ONOFF, "MONITOR_ONOFF", 10},
    {SettingsField::CONFIRM, "CONFIRM", 100},
    {SettingsField::ACDPRINT, "ACDPRINT", 100},
    {SettingsField::INP4CON, "INP4CON", 100},
    {SettingsField::INPD1D_UPDOWN, "INPD1D_UPDOWN", 100},
    {SettingsField::INPD2D_UPDOWN, "INPD2D_UPDOWN", 100},
    {SettingsField::INPD3D_UPDOWN, "INPD3D_UPDOWN", 100},
    {SettingsField::INPD4D_UPDOWN, "INPD4D_UPDOWN", 100},
    {SettingsField::VIN_MONITOR, "VIN_MONITOR", 100},
    {SettingsField::VIN_COMPARE, "VIN_COMPARE", 100},
    {SettingsField::VINHIS, "VINHIS", 3},
    {SettingsField::GPRSAPN, "GPRSAPN", 30},
    {SettingsField::HTTPAUTOSEND, "HTTPAUTOSEND", 100},
    {SettingsField::HTTPVER, "HTTPVER", 100},
    {SettingsField::DEBUGMODEM, "DEBUGMODEM", 100},
    {SettingsField::INPD1DES_H, "INPD1DES_H", 100},
    {SettingsField::INPD1DES_L, "INPD1DES_L", 100},
    {SettingsField::INPD2DES_H, "INPD2DES_H", 100},
    {SettingsField::INPD2DES_L, "INPD2DES_L", 100},
    {SettingsField::INPD3DES_H, "INPD3DES_H", 100},
    {SettingsField::INPD3DES_L, "INPD3DES_L", 100},
    {SettingsField::INPD4DES_H, "INPD4DES_H", 100},
    {SettingsField::INPD4DES_L, "INPD4DES_L", 100},
    {SettingsField::VIN_UP, "VIN_UP", 100},
    {SettingsField::VIN_DOWN, "VIN_DOWN", 100},
    {SettingsField::PT100DES_UP, "PT100DES_UP", 100},
    {SettingsField::PT100DES_DOWN, "PT100DES_DOWN", 100},
    {SettingsField::INP1ADES_UP, "INP1ADES_UP", 100},
    {SettingsField::INP1ADES_DOWN, "INP1ADES_DOWN", 100},
    {SettingsField::INP2ADES_UP, "INP2ADES_UP", 100},
    {SettingsField::INP2ADES_DOWN, "INP2ADES_DOWN", 100},
    {SettingsField::INP3ADES_UP, "INP3ADES_UP", 100},
    {SettingsField::INP3ADES_DOWN, "INP3ADES_DOWN", 100},
    {SettingsField::HTTPURL, "HTTPURL", 200},
}};

static_assert(static_cast<int>(SettingsField::HTTPURL) + 1 == SettingsFieldCount);
static_assert(
    [] {
        for (std::size_t i = 0; i < SettingsFields.size(); ++i) {
            if (static_cast<std::size_t>(SettingsFields[i].field) != i)
                return false;
        }
        return true;
    }(),
    "SettingsFields rows must follow the dump order of SettingsField");

// Where each field starts in the record's storage; the last entry is the record's size.
inline constexpr std::array<int, SettingsFieldCount + 1> SettingsFieldOffsets = [] {
    std::array<int, SettingsFieldCount + 1> offsets{};
    for (std::size_t i = 0; i < SettingsFields.size(); ++i)
        offsets[i + 1] = offsets[i] + SettingsFields[i].capacity;
    return offsets;
}();

// The record itself: 42 length-prefixed byte texts of fixed capacity in one block, as the
// controller's own table has them. Values stay bytes exactly as they came over the line;
// nothing is parsed as a number. Storing cuts silently at the field's capacity, counting
// bytes, so a truncated value may end inside a multi-byte UTF-8 character.
class Settings
{
public:
    static constexpr int capacity(SettingsField field) { return info(field).capacity; }
    static constexpr const char *name(SettingsField field) { return info(field).name; }

    // Keeps the first capacity(field) bytes of value and replaces the old value whole.
    void assign(SettingsField field, QByteArrayView value);

    // Valid until the field is next assigned.
    QByteArrayView view(SettingsField field) const;
    QByteArray bytes(SettingsField field) const { return view(field).toByteArray(); }
    // The value as the console shows it (UTF-8).
    QString text(SettingsField field) const;

private:
    static constexpr const SettingsFieldInfo &info(SettingsField field)
    {
        return SettingsFields[static_cast<std::size_t>(field)];
    }

    std::array<char, SettingsFieldOffsets[SettingsFieldCount]> m_storage{};
    std::array<std::uint8_t, SettingsFieldCount> m_lengths{}; // every capacity fits a byte
};
