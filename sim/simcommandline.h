// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "simoptions.h"

#include <QString>
#include <QStringList>

// The command line of quellnode-sim, read into what the program needs. Reading it does
// nothing else: no output, no exit, so each way of calling the program can be tried in a test.
class SimCommandLine
{
public:
    enum class Outcome
    {
        Run,
        ShowHelp, // message holds the help text
        Refuse,   // message tells what is wrong, one line per fault
    };

    // arguments: everything after the program's name.
    static SimCommandLine parse(const QStringList &arguments);

    Outcome outcome = Outcome::Run;
    QString message;

    SimOptions options;
    QString linkPath = QStringLiteral("/tmp/quellnode-sim"); // empty: no link
    QString logPath;                                         // empty: no log
    // After a hang-up, a new line is offered after this many ms; 0 quits.
    int reconnectMs = 3000;
    bool quiet = false;
};
