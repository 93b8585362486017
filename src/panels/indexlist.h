#pragma once

#include <QAbstractButton>
#include <QString>
#include <QStringList>

// The indices of a check group's items that are in the given state, ascending, joined by
// commas with none at the end: the list that "reboot=", "upinpd=", "downinpd=",
// "monitoron=", "monitoroff=" and the incoming-call reaction carry.
template <typename Items> QString indexList(const Items &items, bool checked = true)
{
    QStringList indices;
    qsizetype index = 0;
    for (const QAbstractButton *item : items) {
        if (item->isChecked() == checked)
            indices.append(QString::number(index));
        ++index;
    }
    return indices.join(QLatin1Char(','));
}
