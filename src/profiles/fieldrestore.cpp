// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fieldrestore.h"

#include "protocol/commands.h"

namespace FieldRestore {

namespace {

using F = SettingsField;

Derivation command(QByteArray line)
{
    return {Restore::Command, std::move(line)};
}

Derivation byHand()
{
    return {Restore::ByHand, {}};
}

bool hasLineBreak(QByteArrayView value)
{
    return value.contains('\r') || value.contains('\n');
}

// The notification memos send their line breaks as CR LF inside the one command; a lone CR or
// LF could not have come from them.
bool onlyMemoLineBreaks(QByteArrayView value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\n')
            return false;
        if (value[i] == '\r') {
            if (i + 1 >= value.size() || value[i + 1] != '\n')
                return false;
            ++i;
        }
    }
    return true;
}

Derivation text(QByteArray line, QByteArrayView value)
{
    return hasLineBreak(value) ? byHand() : command(std::move(line));
}

Derivation memo(QByteArray line, QByteArrayView value)
{
    return onlyMemoLineBreaks(value) ? command(std::move(line)) : byHand();
}

template <typename Builder> Derivation onOff(QByteArrayView value, Builder build)
{
    if (value == "1")
        return command(build(true));
    if (value == "0")
        return command(build(false));
    return byHand();
}

// desinpd= counts the inputs from 1; 0 is the high text, 1 the low one.
Derivation inputText(int input, int choice, QByteArrayView value)
{
    return memo(Commands::inputNotification(input, choice, value), value);
}

} // namespace

Derivation setting(SettingsField field, QByteArrayView value)
{
    switch (field) {
    case F::CODE:
    case F::PIN:
        return {Restore::Secret, {}};
    case F::VERSION:
    case F::TIME:
    case F::REMOUNTS:
    case F::DEBUGMODEM:
    case F::PT100DES_UP:
    case F::PT100DES_DOWN:
    case F::INP1ADES_UP:
    case F::INP1ADES_DOWN:
    case F::INP2ADES_UP:
    case F::INP2ADES_DOWN:
    case F::INP3ADES_UP:
    case F::INP3ADES_DOWN:
        return {Restore::Informative, {}};
    // The dump's form of these is not the commands' form: the call reaction, the monitored
    // inputs and the active levels are set for several inputs or outputs at once, and the
    // measured-value print has no page of its own.
    case F::CALL_FUNCTION:
    case F::MONITOR_ONOFF:
    case F::ACDPRINT:
    case F::INPD1D_UPDOWN:
    case F::INPD2D_UPDOWN:
    case F::INPD3D_UPDOWN:
    case F::INPD4D_UPDOWN:
        return byHand();
    case F::ACNUMBER:
        return text(Commands::notifiedCount(value), value);
    case F::NAME:
        return text(Commands::name(value), value);
    case F::CONFIRM:
        return onOff(value, Commands::confirmations);
    case F::INP4CON:
        return onOff(value, Commands::pulseCounter);
    case F::VIN_MONITOR:
        return onOff(value, Commands::voltageMonitoring);
    case F::VIN_COMPARE:
        return text(Commands::voltageThreshold(value), value);
    case F::VINHIS:
        return text(Commands::voltageHysteresis(value), value);
    case F::GPRSAPN:
        // "gprsapn=" sets the password too, and a profile holds none: sending the APN and the
        // user with an empty password would log the controller out of its network.
        return byHand();
    case F::HTTPAUTOSEND:
        return text(Commands::httpAutoSend(value), value);
    case F::HTTPVER:
        return onOff(value, [](bool one) { return Commands::httpVersion(one ? 1 : 0); });
    case F::INPD1DES_H:
        return inputText(1, 0, value);
    case F::INPD1DES_L:
        return inputText(1, 1, value);
    case F::INPD2DES_H:
        return inputText(2, 0, value);
    case F::INPD2DES_L:
        return inputText(2, 1, value);
    case F::INPD3DES_H:
        return inputText(3, 0, value);
    case F::INPD3DES_L:
        return inputText(3, 1, value);
    case F::INPD4DES_H:
        return inputText(4, 0, value);
    case F::INPD4DES_L:
        return inputText(4, 1, value);
    // desanalog= counts the supply voltage as item 0; 0 rises above, 1 falls below.
    case F::VIN_UP:
        return memo(Commands::analogNotification(0, 0, value), value);
    case F::VIN_DOWN:
        return memo(Commands::analogNotification(0, 1, value), value);
    case F::HTTPURL:
        return text(Commands::httpUrl(value), value);
    }
    return {Restore::Informative, {}};
}

Derivation number(int slot, QByteArrayView value)
{
    return text(Commands::number(slot, value), value);
}

} // namespace FieldRestore
