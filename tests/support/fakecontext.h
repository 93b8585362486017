// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "panels/panelcontext.h"
#include "replies/settings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

// A stand-in for the main window in page tests: it records every line a page writes (with
// its CR LF, as the wire would carry it) and plays the connection guard without a port.
class FakeContext : public PanelContext
{
public:
    // Port state and the answers the guard gets while the port is closed, in order
    // (true = Yes, which "opens" the port). With no answer left the guard declines.
    bool portOpen = true;
    QList<bool> guardAnswers;
    int guardQuestions = 0;
    bool failOpen = false; // a Yes then fails to open

    QByteArray wire;           // everything written, framing included
    int readSettingsCalls = 0; // "setread" requests (also on the wire)
    int pageChangeCalls = 0;
    int activePage = 0;
    bool clearEnabled = true;
    int clearConsoleCalls = 0;
    QByteArray delay = "3";
    Settings record;
    QWidget parent;

    bool lineHeld = false; // a run holds the line: writes are refused and recorded here
    int refusedWrites = 0;

    bool connectionGuard() override;
    bool isAskingToConnect() const override { return m_asking; }
    bool isPortOpen() const override { return portOpen; }
    bool isLineHeld() const override { return lineHeld; }
    void writeLine(const QByteArray &framedLine) override
    {
        if (lineHeld)
            ++refusedWrites;
        else
            wire += framedLine;
    }
    void readSettingsGuarded() override
    {
        ++readSettingsCalls;
        sendGuarded("setread");
    }
    void requestActivePageData() override { ++pageChangeCalls; }
    int activePageIndex() const override { return activePage; }
    const Settings &settings() const override { return record; }
    void setClearButtonEnabled(bool enabled) override { clearEnabled = enabled; }
    void clearConsole() override { ++clearConsoleCalls; }
    QByteArray rebootDelay() const override { return delay; }
    QWidget *dialogParent() override { return &parent; }

private:
    bool m_asking = false;
};
