// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The texts of every command the pages send, without the line end (see command.h for the
// framing). Values are bytes: what the user typed goes in as UTF-8, and a value that came from
// the controller goes back exactly as it came. Nothing is trimmed, escaped or checked: the
// controller judges the values.
namespace Commands {

// Item indices of a check group, ascending, joined by commas with none at the end: "0,2".
QByteArray indexList(const QList<int> &indices);

// Control panel.
QByteArray setOutput(int output, bool on);                          // on=N, off=N
QByteArray readInputs();                                            // inpread
QByteArray reboot(const QList<int> &outputs, QByteArrayView delay); // reboot=0,1,t5
QByteArray pulseCounter(bool on);                                   // inp4con=1/0

// Page changes and the connection.
QByteArray readSettings(); // setread
QByteArray readNumbers();  // numread=1

// Events configuration.
QByteArray voltageThreshold(QByteArrayView value);  // vinset=
QByteArray voltageHysteresis(QByteArrayView value); // vinhis=
QByteArray voltageMonitoring(bool on);              // vinmon=1/0
// desanalog=a:c:text, the supply voltage counted from 0 (-1: nothing selected);
// c is the choice, 0 rises above, 1 falls below, -1 none.
QByteArray analogNotification(int item, int choice, QByteArrayView text);
// desinpd=i:c:text, INP1D..INP4D counted from 1 (0: nothing selected); c 0 high, 1 low, -1.
QByteArray inputNotification(int input, int choice, QByteArrayView text);
// upinpd= / downinpd= and monitoron= / monitoroff=: the first list for the ticked inputs
// (counted from 0), the second for the others; a list that would be empty is left out, so
// the result holds one or two command texts, the ticked one first.
QList<QByteArray> activeLevels(const QList<bool> &high);
QList<QByteArray> monitoring(const QList<bool> &monitored);

// Numbers settings.
QByteArray number(int slot, QByteArrayView text); // number=3:555
QByteArray notifiedCount(QByteArrayView count);   // acnumber=
enum class CallReaction
{
    Reboot,
    On,
    Off
};
// call=reboot=1,2,t5 / call=on=0,1 / call=off=3. Empty when incomplete: no output ticked, or
// a reboot without a delay.
QByteArray callReaction(CallReaction reaction, const QList<int> &outputs, QByteArrayView delay);

// General settings.
QByteArray name(QByteArrayView name);           // name=
QByteArray code(QByteArrayView code);           // code=
QByteArray httpVersion(int minor);              // httpver=0/1
QByteArray httpUrl(QByteArrayView url);         // httpurl=
QByteArray httpAutoSend(QByteArrayView period); // httpautosend=
QByteArray settingsResetOnRestart(bool on);     // settingsreset=1/0
QByteArray upgrade();                           // upgrade

// GSM settings.
QByteArray pin(QByteArrayView pin); // pin=
QByteArray confirmations(bool on);  // confirm=1/0
QByteArray gprsStart();             // gprsstart
QByteArray gprsStop();              // gprsstop
// gprsapn="apn","user","password": the controller's format has no escapes.
QByteArray gprsAccess(QByteArrayView apn, QByteArrayView user, QByteArrayView password);
QByteArray operatorCode(QByteArrayView code); // cusd=

// Whether the controller would take the line for one of its commands: a command word of the
// tool's (the pages', the login's and the quick commands'), alone or followed by "=" or "?".
// A notification text's further lines reach the controller as lines of their own, so such a
// line in a text that comes from a file would run that command.
bool isCommandLine(QByteArrayView line);

} // namespace Commands
