// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands.h"

#include "quickcommands.h"

#include <algorithm>

namespace Commands {

namespace {

QByteArray joined(const char *command, QByteArrayView value)
{
    return QByteArray(command).append(value);
}

QByteArray onOff(const char *command, bool on)
{
    return QByteArray(command) + (on ? '1' : '0');
}

// Every input lands in one of the two lists.
QList<QByteArray> splitGroup(const QList<bool> &ticked, const char *tickedCommand,
                             const char *untickedCommand)
{
    QList<int> on;
    QList<int> off;
    for (int i = 0; i < ticked.size(); ++i)
        (ticked[i] ? on : off).append(i);
    QList<QByteArray> commands;
    if (!on.isEmpty())
        commands.append(tickedCommand + indexList(on));
    if (!off.isEmpty())
        commands.append(untickedCommand + indexList(off));
    return commands;
}

QByteArray notification(const char *command, int first, int choice, QByteArrayView text)
{
    return QByteArray(command)
        .append(QByteArray::number(first))
        .append(':')
        .append(QByteArray::number(choice))
        .append(':')
        .append(text);
}

} // namespace

QByteArray indexList(const QList<int> &indices)
{
    QByteArray list;
    for (const int index : indices) {
        if (!list.isEmpty())
            list += ',';
        list += QByteArray::number(index);
    }
    return list;
}

QByteArray setOutput(int output, bool on)
{
    return (on ? QByteArray("on=") : QByteArray("off=")) + QByteArray::number(output);
}

QByteArray readInputs()
{
    return QByteArrayLiteral("inpread");
}

QByteArray reboot(const QList<int> &outputs, QByteArrayView delay)
{
    // An empty delay leaves the controller's default.
    QByteArray command = "reboot=" + indexList(outputs);
    if (!delay.isEmpty())
        command.append(",t").append(delay);
    return command;
}

QByteArray pulseCounter(bool on)
{
    return onOff("inp4con=", on);
}

QByteArray readSettings()
{
    return QByteArrayLiteral("setread");
}

QByteArray readNumbers()
{
    return QByteArrayLiteral("numread=1");
}

QByteArray voltageThreshold(QByteArrayView value)
{
    return joined("vinset=", value);
}

QByteArray voltageHysteresis(QByteArrayView value)
{
    return joined("vinhis=", value);
}

QByteArray voltageMonitoring(bool on)
{
    return onOff("vinmon=", on);
}

QByteArray analogNotification(int item, int choice, QByteArrayView text)
{
    return notification("desanalog=", item, choice, text);
}

QByteArray inputNotification(int input, int choice, QByteArrayView text)
{
    return notification("desinpd=", input, choice, text);
}

QList<QByteArray> activeLevels(const QList<bool> &high)
{
    return splitGroup(high, "upinpd=", "downinpd=");
}

QList<QByteArray> monitoring(const QList<bool> &monitored)
{
    return splitGroup(monitored, "monitoron=", "monitoroff=");
}

QByteArray number(int slot, QByteArrayView text)
{
    return QByteArray("number=").append(QByteArray::number(slot)).append(':').append(text);
}

QByteArray notifiedCount(QByteArrayView count)
{
    return joined("acnumber=", count);
}

QByteArray callReaction(CallReaction reaction, const QList<int> &outputs, QByteArrayView delay)
{
    if (outputs.isEmpty())
        return {};
    switch (reaction) {
    case CallReaction::Reboot:
        if (delay.isEmpty())
            return {};
        return QByteArray("call=reboot=").append(indexList(outputs)).append(",t").append(delay);
    case CallReaction::On:
        return "call=on=" + indexList(outputs);
    case CallReaction::Off:
        return "call=off=" + indexList(outputs);
    }
    return {};
}

QByteArray name(QByteArrayView name)
{
    return joined("name=", name);
}

QByteArray code(QByteArrayView code)
{
    return joined("code=", code);
}

QByteArray httpVersion(int minor)
{
    return "httpver=" + QByteArray::number(minor);
}

QByteArray httpUrl(QByteArrayView url)
{
    return joined("httpurl=", url);
}

QByteArray httpAutoSend(QByteArrayView period)
{
    return joined("httpautosend=", period);
}

QByteArray settingsResetOnRestart(bool on)
{
    return onOff("settingsreset=", on);
}

QByteArray upgrade()
{
    return QByteArrayLiteral("upgrade");
}

QByteArray pin(QByteArrayView pin)
{
    return joined("pin=", pin);
}

QByteArray confirmations(bool on)
{
    return onOff("confirm=", on);
}

QByteArray gprsStart()
{
    return QByteArrayLiteral("gprsstart");
}

QByteArray gprsStop()
{
    return QByteArrayLiteral("gprsstop");
}

QByteArray gprsAccess(QByteArrayView apn, QByteArrayView user, QByteArrayView password)
{
    return QByteArray("gprsapn=\"")
        .append(apn)
        .append("\",\"")
        .append(user)
        .append("\",\"")
        .append(password)
        .append('"');
}

QByteArray operatorCode(QByteArrayView code)
{
    return joined("cusd=", code);
}

bool isCommandLine(QByteArrayView line)
{
    // Every command word the tool sends; the quick commands add their own below.
    static const QList<QByteArray> words = [] {
        QList<QByteArray> list = {
            "on",      "off",        "inpread",    "reboot",   "inp4con",    "setread",
            "numread", "vinset",     "vinhis",     "vinmon",   "desanalog",  "desinpd",
            "upinpd",  "downinpd",   "monitoron",  "monitoroff", "number",   "acnumber",
            "call",    "name",       "code",       "httpver",  "httpurl",    "httpautosend",
            "settingsreset", "upgrade", "pin",     "confirm",  "gprsstart",  "gprsstop",
            "gprsapn", "cusd"};
        for (const QuickCommand &quick : quickCommands()) {
            QByteArray word(quick.command);
            word.truncate(std::find_if(word.cbegin(), word.cend(),
                                       [](char c) { return c == '=' || c == '?'; }) -
                          word.cbegin());
            if (!list.contains(word))
                list.append(word);
        }
        return list;
    }();
    const QByteArray text = line.trimmed().toByteArray().toLower();
    for (const QByteArray &word : words) {
        if (!text.startsWith(word))
            continue;
        if (text.size() == word.size() || text[word.size()] == '=' || text[word.size()] == '?')
            return true;
    }
    return false;
}

} // namespace Commands
