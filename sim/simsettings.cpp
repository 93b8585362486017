// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "simsettings.h"

#include <algorithm>

namespace {

// Holds a fixed table of names, capacities and factory texts, and the current values that start
// out as copies of it. The Field enum is the index into both, so a row's place in the table
// decides which setting it describes. Storing goes through the capacity in the table, while a
// reset copies the factory text as it stands.
struct FieldInfo
{
    const char *name;
    int capacity;
    const char *factoryValue;
};

// One row per setting, in dump order. Some texts are left empty on purpose: the dump then
// carries the single-blank placeholder for them, as a real controller with unset texts does.
constexpr FieldInfo fields[] = {
    {"VERSION", 100, "Quellnode QN-5 hw 3.1, fw 2.14 (2023-05-11)"},
    {"CODE", 4, "1234"},
    {"PIN", 4, "1111"},
    {"TIME", 10, "3"},
    {"REMOUNTS", 1, "1"},
    {"ACNUMBER", 1, "2"},
    {"NAME", 32, "Quellnode"},
    {"CALL_FUNCTION", 100, "reboot=0,t3"},
    {"MONITOR_ONOFF", 10, "1100"},
    {"CONFIRM", 100, "0"},
    {"ACDPRINT", 100, "0"},
    {"INP4CON", 100, "0"},
    {"INPD1D_UPDOWN", 100, "1"},
    {"INPD2D_UPDOWN", 100, "1"},
    {"INPD3D_UPDOWN", 100, "0"},
    {"INPD4D_UPDOWN", 100, "0"},
    {"VIN_MONITOR", 100, "1"},
    {"VIN_COMPARE", 100, "1100"},
    {"VINHIS", 3, "50"},
    {"GPRSAPN", 30, "\"internet\",\"\",\"\""},
    {"HTTPAUTOSEND", 100, "0"},
    {"HTTPVER", 100, "1"},
    {"DEBUGMODEM", 100, "0"},
    {"INPD1DES_H", 100, "Alarm: drzwi otwarte"},
    {"INPD1DES_L", 100, "Drzwi zamkniete"},
    {"INPD2DES_H", 100, "Wejscie 2 stan wysoki"},
    {"INPD2DES_L", 100, "Wejscie 2 stan niski"},
    {"INPD3DES_H", 100, ""},
    {"INPD3DES_L", 100, ""},
    {"INPD4DES_H", 100, "Licznik: impuls"},
    {"INPD4DES_L", 100, ""},
    {"VIN_UP", 100, "Zasilanie przywrocone"},
    {"VIN_DOWN", 100, "Zanik zasilania"},
    {"PT100DES_UP", 100, "Temperatura wysoka"},
    {"PT100DES_DOWN", 100, "Temperatura niska"},
    {"INP1ADES_UP", 100, ""},
    {"INP1ADES_DOWN", 100, ""},
    {"INP2ADES_UP", 100, ""},
    {"INP2ADES_DOWN", 100, ""},
    {"INP3ADES_UP", 100, ""},
    {"INP3ADES_DOWN", 100, ""},
    {"HTTPURL", 200, "http://example.com/q.php"},
};
// This catches a missing or surplus row, but not two rows in the wrong order: those would compile
// and swap the names, capacities and factory values of two settings.
static_assert(std::size(fields) == SimSettings::FieldCount, "one row per setting");

} // namespace

SimSettings::SimSettings()
{
    resetToFactory();
}

// Bypasses set(), so nothing cuts a factory text here: one added to the table must itself fit the
// capacity in its row.
void SimSettings::resetToFactory()
{
    for (int i = 0; i < FieldCount; ++i)
        m_values[i] = factoryValue(Field(i));
}

void SimSettings::set(Field field, QByteArrayView text)
{
    // first() must not be asked for more bytes than the text has, hence the smaller of the two
    // sizes. CODE holds 4 bytes, so "12345" is stored as "1234", while "12" stays whole.
    m_values[field] = text.first(std::min(text.size(), qsizetype(capacity(field)))).toByteArray();
}

const char *SimSettings::name(Field field)
{
    return fields[field].name;
}

// Like the other lookups, this does not check its index: FieldCount is a count, not a setting, and
// would read past the table.
int SimSettings::capacity(Field field)
{
    return fields[field].capacity;
}

QByteArray SimSettings::factoryValue(Field field)
{
    return fields[field].factoryValue;
}
