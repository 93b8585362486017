// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Lines the controller's GSM modem prints on its own (network registration, signal reports,
// start-up messages). The noise fault puts one before a reply; the flood mixes them in.
inline constexpr const char *modemLines[] = {
    "+CREG: 1\r\n",
    "+CSQ: 17,0\r\n",
    "Call Ready\r\n",
    "SMS Ready\r\n",
};
