// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "person.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace Person {

namespace {

// Callers go on to use the pointer or window they have just tested, so this must not return.
[[noreturn]] void cannot(const QString &what)
{
    qFatal("Person: %s", qPrintable(what));
}

QString nameOf(const QObject *object)
{
    return object ? QStringLiteral("%1 \"%2\"")
                        .arg(QLatin1String(object->metaObject()->className()), object->objectName())
                  : QStringLiteral("nothing");
}

// The window and the point in it where a person's pointer lands for `at` on the widget,
// after checking that the widget is really there to be clicked.
QPoint landingPoint(QWidget *widget, QPoint at, QWidget **top)
{
    if (!widget || !widget->isVisible())
        cannot(QStringLiteral("%1 is not visible").arg(nameOf(widget)));
    // (-1, -1) stands for the middle: a widget 80 wide and 20 high is clicked at (39, 9).
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    if (!widget->rect().contains(at))
        cannot(QStringLiteral("the point is outside %1").arg(nameOf(widget)));
    *top = widget->window();
    const QPoint point = widget->mapTo(*top, at);
    QWidget *there = (*top)->childAt(point);
    if (!there)
        there = *top;
    // A descendant may be on top, as the field inside a combo box is: the click still lands within
    // the widget. Anything else at the point, a sibling or an overlay, would take the click in its
    // place.
    if (there != widget && !widget->isAncestorOf(there))
        cannot(QStringLiteral("%1 is covered by %2 there").arg(nameOf(widget), nameOf(there)));
    // The mouse event is sent to the QWindow, which a widget has only once it has been created
    // natively.
    if (!(*top)->windowHandle())
        cannot(QStringLiteral("%1 has no window").arg(nameOf(*top)));
    return point;
}

} // namespace

void click(QWidget *widget, QPoint at, Qt::KeyboardModifiers modifiers)
{
    QWidget *top = nullptr;
    const QPoint point = landingPoint(widget, at, &top);
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, modifiers, point);
}

void clickMark(QAbstractButton *button, Qt::KeyboardModifiers modifiers)
{
    if (!button)
        cannot(QStringLiteral("no such check box or radio button"));
    // The style works out the mark's rectangle from the option's geometry and state, which
    // initFrom() copies from the button. The result is in the button's coordinates, as click()
    // expects.
    QStyleOptionButton option;
    option.initFrom(button);
    const QStyle::SubElement mark = qobject_cast<QRadioButton *>(button)
                                        ? QStyle::SE_RadioButtonIndicator
                                        : QStyle::SE_CheckBoxIndicator;
    click(button, button->style()->subElementRect(mark, &option, button).center(), modifiers);
}

void clickItem(QAbstractItemView *view, const QModelIndex &index, Qt::KeyboardModifiers modifiers)
{
    if (!index.isValid())
        cannot(QStringLiteral("no such item in %1").arg(nameOf(view)));
    // Scrolling comes first: visualRect() gives the item's place at the current scroll position,
    // and an item still out of view would fail the point check in click(). Its coordinates are
    // those of the viewport, hence the click there and not on the view.
    view->scrollTo(index);
    click(view->viewport(), view->visualRect(index).center(), modifiers);
}

void clickTab(QTabWidget *tabs, int index)
{
    QTabBar *bar = tabs->tabBar();
    // This is also false for an index out of range, so a wrong index ends here too.
    if (!bar->isTabVisible(index))
        cannot(QStringLiteral("tab %1 of %2 is hidden").arg(index).arg(nameOf(tabs)));
    click(bar, bar->tabRect(index).center());
}

void chooseMenuItem(QMenuBar *bar, QAction *item)
{
    if (!item->isVisible() || !item->isEnabled())
        cannot(QStringLiteral("menu item \"%1\" is hidden or disabled").arg(item->text()));
    if (bar->actions().contains(item)) {
        click(bar, bar->actionGeometry(item).center());
        return;
    }
    // Only the menus directly under the bar are searched; an item in a submenu ends in the message
    // below.
    for (QAction *title : bar->actions()) {
        QMenu *menu = title->menu();
        if (!menu || !menu->actions().contains(item))
            continue;
        click(bar, bar->actionGeometry(title).center());
        // The title's click opens the popup through the event loop, and the item can be clicked
        // only once the menu is visible. The menu is a window of its own, so the second click goes
        // to it and not to the bar's window.
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
            cannot(QStringLiteral("menu \"%1\" did not open").arg(title->text()));
        click(menu, menu->actionGeometry(item).center());
        return;
    }
    cannot(QStringLiteral("no menu of the bar holds \"%1\"").arg(item->text()));
}

void typeInto(QComboBox *combo, const QString &text)
{
    QLineEdit *field = combo->lineEdit();
    if (!field)
        cannot(QStringLiteral("%1 is not editable").arg(nameOf(combo)));
    click(field);
    // The window is named outright, so the keys reach the combo box's window without a look-up of
    // the focused one.
    retype(text, combo->window()->windowHandle());
}

QWindow *focusWindow()
{
    // Of the fallbacks, the modal dialog is asked first, since it blocks input to the other
    // windows.
    QWindow *window = QGuiApplication::focusWindow();
    if (!window) {
        // The offscreen platform activates a window when asked; a window shown without
        // activation still takes the keys a person types into it.
        if (QWidget *active = QApplication::activeModalWidget())
            window = active->windowHandle();
        else if (QWidget *activeWindow = QApplication::activeWindow())
            window = activeWindow->windowHandle();
    }
    if (!window)
        cannot(QStringLiteral("no window has the keyboard focus"));
    return window;
}

void key(Qt::Key key, Qt::KeyboardModifiers modifiers, QWindow *window)
{
    QTest::keyClick(window ? window : focusWindow(), key, modifiers);
}

void type(const QString &text, QWindow *window)
{
    // Looked up once, so that the whole text goes to one window even if a key opens another on the
    // way.
    QWindow *target = window ? window : focusWindow();
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // 'A' (0x41) goes as a key click, 'ä' (0xE4) to the last branch. So does a newline, which
        // therefore presses no Return: key() is there for that.
        if (u >= 0x20 && u < 0x7f)
            QTest::keyClick(target, char(u));
        else if (c == QLatin1Char('\t'))
            QTest::keyClick(target, Qt::Key_Tab);
        else // letters beyond ASCII come as text with no key code, as from an input method
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), {});
    }
}

void retype(const QString &text, QWindow *window)
{
    QWindow *target = window ? window : focusWindow();
    key(Qt::Key_A, Qt::ControlModifier, target);
    // Typing would replace the selection anyway, but an empty text types nothing: this key is what
    // clears the field then.
    key(Qt::Key_Backspace, {}, target);
    type(text, target);
}

} // namespace Person
