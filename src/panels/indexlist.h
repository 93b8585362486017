// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAbstractButton>
#include <QList>

// The indices of a check group's items that are in the given state, ascending: what
// "reboot=", "upinpd=", "downinpd=", "monitoron=", "monitoroff=" and the incoming-call
// reaction carry (see Commands::indexList for the text).
template <typename Items> QList<int> tickedIndices(const Items &items, bool checked = true)
{
    QList<int> indices;
    int index = 0;
    for (const QAbstractButton *item : items) {
        if (item->isChecked() == checked)
            indices.append(index);
        ++index;
    }
    return indices;
}

// The state of every item of a check group, in order.
template <typename Items> QList<bool> tickStates(const Items &items)
{
    QList<bool> states;
    for (const QAbstractButton *item : items)
        states.append(item->isChecked());
    return states;
}
