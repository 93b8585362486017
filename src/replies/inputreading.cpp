// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputreading.h"

namespace InputReading {

Outcome read(const QList<QByteArray> &items)
{
    Outcome outcome;
    for (int i = 0; i < EntryCount && i < items.size(); ++i)
        outcome.cellTexts[std::size_t(i)] = QString::fromUtf8(items[i]);
    for (int k = 0; k < OutputCount; ++k) {
        const int entry = FirstOutputEntry + k;
        // Exactly "1" is on: "01" or "1 " are not.
        outcome.outputOn[std::size_t(k)] = entry < items.size() && items[entry] == "1";
    }
    return outcome;
}

} // namespace InputReading
