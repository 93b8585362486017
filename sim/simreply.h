// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>

// One answer of the controller, as the command handlers produce it and the reply scheduler
// sends it.
struct SimReply
{
    QByteArray text;
    // A settings dump, input reading or number list. Its trailing bytes are counted by the
    // tool, so the CR-only fault leaves them alone, and nothing unasked may follow it.
    bool framed = false;
};
