// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <array>

// The Console page's one-shot query buttons, one row each: the button's object name, its
// caption, the command it sends (CR LF follows) and its hint. The caption is not always the
// command: "acdprint=0" sends "adcprint=0", "signal?" sends "signal", and "settingsreset"
// sends "settingsseret" after a confirmation. Those texts are what the controller expects.
struct QuickCommand
{
    const char *name;
    const char *caption;
    const char *command;
    const char *hint; // UTF-8; multi-line hints are joined by CR LF
    int row;          // 1..8 in the page's grid
    int column;       // 1..7; columns 1-3 form the left block, 4-7 the right one

    QString hintText() const { return QString::fromUtf8(hint); }
};

const std::array<QuickCommand, 37> &quickCommands();

// The factory reset asks before it sends.
inline constexpr const char *FactoryResetButton = "settingsreset";

// Hints set at start-up on buttons outside the Console page.
struct ButtonHint
{
    const char *name;
    const char *hint;
};

const std::array<ButtonHint, 3> &otherButtonHints();
