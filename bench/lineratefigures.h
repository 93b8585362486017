// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The figures of one run of bench_linerate: measured in the child, printed by the parent.
// CPU figures are shares of one core over the measured seconds.
struct LineRateFigures
{
    double consoleBytesBefore = 0; // what the console held when the paced part began
    double seconds = 0;            // the paced part, wall clock
    double bytes = 0;              // received in it
    double cpu = 0;                // the program's process, the line writer's thread left out
    double xServerCpu = -1;        // the X server's process; -1 without one
    double chunks = 0;             // read notifications of the serial port
    double paints = 0;             // paint events of the console's viewport
    double paintedShare = 0;       // mean share of the viewport a paint covers
    double delayMedianMs = 0;      // a write's arrival on the line to the paint that shows it
    double delayP90Ms = 0;
    double delayMaxMs = 0;
    double unpainted = 0; // writes no paint showed
    double idleSeconds = 0;
    // Port open, nothing on the line, the keyboard focus on the button that opened it.
    double idleCpu = 0;
    double idleXServerCpu = -1;
    double idleEvents = 0; // events the program dispatched while idle
    // The same with the focus in the command line, whose caret blinks.
    double caretCpu = 0;
    double caretEvents = 0;

    // One line of name=value pairs; fromText() wants every figure toText() gives.
    QByteArray toText() const;
    static std::optional<LineRateFigures> fromText(QByteArrayView text);
};
