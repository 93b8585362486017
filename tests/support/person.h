// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPoint>
#include <QString>
#include <Qt>

class QAbstractButton;
class QAbstractItemView;
class QAction;
class QComboBox;
class QMenuBar;
class QModelIndex;
class QTabWidget;
class QWidget;
class QWindow;

// Input given the way a person gives it. A click lands on a point of a visible widget and is
// delivered to its window at that point, so Qt decides who gets it (the widget there, focus
// on click, an open popup). Keys go to the window that holds the keyboard focus, as a
// keyboard's do: shortcuts, focus proxies, event filters and completers all take part. No
// helper calls a control's own methods.
//
// A helper that cannot give the input (the widget is hidden or covered, no window has the
// focus) ends the test program with a message saying why.
namespace Person {

// A click of the left button on `at` (widget coordinates; the middle by default).
void click(QWidget *widget, QPoint at = QPoint(-1, -1), Qt::KeyboardModifiers modifiers = {});
// A click on the mark of a check box or radio button (its box or circle). Such a control may
// be wider than its caption, and a click on the empty rest of it does nothing.
void clickMark(QAbstractButton *button, Qt::KeyboardModifiers modifiers = {});
// A click on the item of a list or table.
void clickItem(QAbstractItemView *view, const QModelIndex &index,
               Qt::KeyboardModifiers modifiers = {});
// A click on a tab of a tab widget.
void clickTab(QTabWidget *tabs, int index);
// Chooses a menu item: a click on its menu's title in the menu bar, then on the item (or a
// click on the item itself where it sits in the menu bar).
void chooseMenuItem(QMenuBar *bar, QAction *item);
// Replaces the text of an editable combo box: a click on its field, then the keys.
void typeInto(QComboBox *combo, const QString &text);

// Keys to the focused window (QGuiApplication::focusWindow()), or to `window` when given.
void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}, QWindow *window = nullptr);
void type(const QString &text, QWindow *window = nullptr);
// Select all of the focused text field, delete it and type the text: replacing what it holds.
void retype(const QString &text, QWindow *window = nullptr);

// The window that keys go to now.
QWindow *focusWindow();

} // namespace Person
