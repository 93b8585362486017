// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fakecontext.h"

#include "gui/errorhandler.h"

// An open port passes without asking, so guardQuestions counts closed-port prompts alone.
bool FakeContext::connectionGuard()
{
    while (!portOpen) {
        ++guardQuestions;
        if (guardAnswers.isEmpty() || !guardAnswers.takeFirst())
            return false;
        // The Yes is already used up and portOpen stays false, so a later call asks again.
        if (failOpen)
            throw OperationError(QStringLiteral("Could not open device /dev/ttyS2"));
        portOpen = true;
    }
    return true;
}
