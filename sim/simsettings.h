// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>

// The controller's 42 settings, in the order of its settings dump. Each is 8-bit text with a
// fixed capacity: storing a longer text keeps its first capacity bytes, as the controller's
// own fixed buffers do, so a value the tool sends can come back shorter in the next dump.
class SimSettings
{
public:
    enum Field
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
        FieldCount
    };

    // Starts with the factory values.
    SimSettings();

    void resetToFactory();
    QByteArray value(Field field) const { return m_values[field]; }
    // Truncating store: keeps at most capacity(field) bytes.
    void set(Field field, QByteArrayView text);

    static const char *name(Field field);
    static int capacity(Field field);
    static QByteArray factoryValue(Field field);

private:
    std::array<QByteArray, FieldCount> m_values;
};
