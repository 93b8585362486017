// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "replies/settings.h"

#include <QByteArray>
#include <QByteArrayView>

// How a value of a profile is brought back to a controller: with the command line a page
// sends for that setting (the same builders, byte for byte), by hand, or not at all.
//
// A command is derived only where the dump value maps onto the command with certainty: the
// command carries the value itself ("name=", "vinset=", "httpurl=", the notification texts,
// "number="), the value is exactly one of the two arguments of an on/off command ("confirm=",
// "inp4con=", "vinmon=", "httpver="). The GPRS value is set by hand: "gprsapn=" carries the
// password, which no profile holds. A value with a line break where the page's control cannot
// hold one would reach the controller as two commands, so it is set by hand too.
enum class Restore
{
    Secret,      // CODE, PIN: never in a profile, never sent
    Informative, // no command of its own (VERSION, TIME, the PT1000 and analog texts, ...)
    ByHand,      // a command exists, but how this value maps onto it is not certain
    Command,     // the command line brings the controller to the value
};

struct Derivation
{
    Restore restore = Restore::Informative;
    QByteArray command; // without the line end; set for Restore::Command only
};

namespace FieldRestore {

Derivation setting(SettingsField field, QByteArrayView value);
// slot counted from 1; the list entry goes back as the Numbers page sends it.
Derivation number(int slot, QByteArrayView value);

} // namespace FieldRestore
