// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QtGlobal>

// How a SimController behaves. The defaults give a well-behaved controller; the fault modes
// below reproduce what a real line does to the tool now and then, each off by default.
struct SimOptions
{
    // The authorization code that unlocks the controller.
    QByteArray code = "1234";
    // Skips the login, for tests that are about something else.
    bool startUnlocked = false;
    // Pause after a reply has left before the next waiting command is answered. The tool sends
    // "setread" and "inpread" back to back and recognises a framed reply only when it ends the
    // console, so two replies must not reach it in one read.
    int replyGapMs = 20;
    // Period of the small random changes of the measured values; 0 keeps them still.
    int driftIntervalMs = 1000;
    // Period of the automatic printing switched on by "adcprint=1" to "adcprint=3".
    int adcprintIntervalMs = 2000;

    // Fault modes.
    // >0: every reply leaves in random pieces of 1 to chunkMaxBytes bytes ...
    int chunkMaxBytes = 0;
    // ... with a random pause of 0 to chunkMaxDelayMs between pieces.
    int chunkMaxDelayMs = 0;
    // An unsolicited modem line (network registration, signal report) before every reply.
    bool noiseLines = false;
    // Text lines end in CR alone. Framed replies keep their trailing bytes, since the tool
    // counts them.
    bool crOnlyLineEnds = false;
    // Every reply is followed in the same write by an "OK" line, so a framed reply no longer
    // ends what the tool has received.
    bool trailingText = false;
    // >0: the controller hangs up the line once it has answered this many non-empty lines
    // (code attempts included) and the tool has read the answers.
    int dropAfterCommands = 0;
    // Seed for the drift and the fault modes; 0 picks a random one.
    quint32 seed = 0;
};
