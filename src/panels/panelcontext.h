// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "protocol/command.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QWidget;
class Settings;

// Page indices of the main window's PageControl. The hidden Scheduler page keeps its place,
// so the Console page is 6.
enum class PageIndex
{
    ControlPanel = 0,
    EventsConfig,
    Scheduler,
    Setting,
    GsmConfiguration,
    NumbersSettings,
    Console,
    // Pages of our own, after the controller's: a change to them requests nothing.
    Charts
};

// What a tab page needs from the main window. The pages build commands from their controls
// (the texts come from protocol/commands.h); the window owns the serial link, the connection
// guard and the settings record. A page sends in one of two ways:
//
//     page control -> command builder -> sendGuarded() -> guard -> link
//     page control -> guard, dialog -> command builder -> sendLine() -> link
class PanelContext
{
public:
    virtual ~PanelContext() = default;

    // The connection guard: true when the port is open (opened now if the user agreed),
    // false when the user declined. A failed open throws OperationError with the open error,
    // which ends the calling handler (see ErrorHandler::run).
    virtual bool connectionGuard() = 0;
    // True while the guard's question is on the screen (so timers can skip their tick).
    virtual bool isAskingToConnect() const = 0;
    // True while the port is open: what sends by itself waits for it instead of asking.
    virtual bool isPortOpen() const = 0;
    // True while a run of lines (a profile being saved, compared or applied) holds the line:
    // until it ends writeLine() refuses every other line, and timers skip their tick.
    virtual bool isLineHeld() const = 0;
    // Writes one framed line (see Command) in one write. No guard.
    virtual void writeLine(const QByteArray &framedLine) = 0;
    // The guard, then "setread".
    virtual void readSettingsGuarded() = 0;
    // Runs the page-change requests for the page that is active now.
    virtual void requestActivePageData() = 0;
    // Index of the active page of PageControl (the hidden Scheduler page counts: Console is 6).
    virtual int activePageIndex() const = 0;
    // The controller's settings as last reported.
    virtual const Settings &settings() const = 0;
    // The console's clear button follows the Control panel's auto-refresh.
    virtual void setClearButtonEnabled(bool enabled) = 0;
    // Empties the console.
    virtual void clearConsole() = 0;
    // What the reboot delay field EdTime1 of the Control panel sends; the Numbers page's
    // incoming-call reaction uses it too.
    virtual QByteArray rebootDelay() const = 0;
    // Parent for the pages' dialogs.
    virtual QWidget *dialogParent() = 0;

    // One command line: the command's bytes followed by CR LF. No guard.
    void sendLine(QByteArrayView command) { writeLine(Command::line(command)); }

    // The guard, then one command line; false when the user declined.
    bool sendGuarded(QByteArrayView command)
    {
        if (!connectionGuard())
            return false;
        sendLine(command);
        return true;
    }
};
