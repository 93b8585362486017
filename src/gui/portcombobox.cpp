// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "portcombobox.h"

#include "link/portlist.h"

#include <QLineEdit>
#include <QSignalBlocker>

// Keeps the first fixedCount items and rebuilds the device items behind them, carrying the shown
// text across. showPopup() emits its signal before the list opens, so a directly connected slot
// can still call setPorts() in time.
PortComboBox::PortComboBox(QWidget *parent) : QComboBox(parent)
{
}

void PortComboBox::setPorts(const QList<PortInfo> &ports)
{
    // Taken before the rebuild, since removing the current item changes the text, and setting text
    // moves the cursor.
    const QString text = currentText();
    QLineEdit *edit = lineEdit();
    const int cursor = edit ? edit->cursorPosition() : 0;
    const int selectionStart = edit ? edit->selectionStart() : -1;
    const int selectionLength = edit ? edit->selectionLength() : 0;
    {
        // The user is told of no change: nothing they chose or typed has changed.
        const QSignalBlocker quiet(this);
        // Going from the end keeps the fixed indexes valid: with 23 items, 22, 21 and 20 go.
        while (count() > fixedCount)
            removeItem(count() - 1);
        for (const PortInfo &port : ports) {
            addItem(port.name);
            setItemData(count() - 1, PortList::toolTip(port), Qt::ToolTipRole);
        }
        selectPort(text);
    }
    if (edit) {
        if (selectionStart >= 0)
            edit->setSelection(selectionStart, selectionLength);
        else
            edit->setCursorPosition(cursor);
    }
}

void PortComboBox::selectPort(const QString &portName)
{
    // MatchFixedString alone ignores case; with the second flag "com1" doesn't select "COM1".
    const int index = findText(portName, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index >= 0)
        setCurrentIndex(index);
    if (currentText() != portName)
        setEditText(portName);
}

void PortComboBox::showPopup()
{
    emit popupAboutToShow();
    QComboBox::showPopup();
}
