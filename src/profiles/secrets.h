// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "replies/settings.h"

#include <QByteArray>
#include <QByteArrayView>

// What is never shown in the clear outside the window's masked fields: the authorization
// code, the SIM PIN and the GPRS password (the third part of GPRSAPN, "apn","user","password"
// as "gprsapn=" sends it). A report, a table or a printed line shows them as Mask.
namespace Secrets {

inline constexpr char Mask[] = "****";

// The value of a settings field as it may be shown.
QByteArray shownSetting(SettingsField field, QByteArrayView value);
// A GPRS value with its password masked; a value with no third part is returned as it is.
QByteArray maskedGprs(QByteArrayView value);
// A GPRS value with its password left out ("apn","user",""): what a profile keeps.
QByteArray withoutGprsPassword(QByteArrayView value);
// Whether a GPRS value holds a password.
bool hasGprsPassword(QByteArrayView value);
// A command line as it may be shown: the argument of "gprsapn=" with its password masked,
// and the whole argument of "code=" and "pin=".
QByteArray shownCommand(QByteArrayView command);

} // namespace Secrets
