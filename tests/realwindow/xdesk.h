// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWindow>

// What a person at the X display does and sees, through xdotool: pointer clicks on points of
// windows, keys to whatever window holds the input focus, and the windows on the screen.
// Nothing here sends events to a chosen widget: the X server routes them as it routes a
// person's.
class XDesk
{
public:
    // Moves the pointer to a point of the window (relative to its top-left corner), clicks
    // the left button there, then moves the pointer off every window so that no hint pops up.
    bool click(WId window, QPoint at);
    // Presses keys in xdotool's notation ("ctrl+a", "Return", "Escape").
    bool key(const QString &keys);
    // Types text key by key.
    bool type(const QString &text);
    // Gives a window the input focus, which a window manager does when a window appears.
    bool focus(WId window);

    // The mapped top-level windows of a process, in stacking order.
    QList<WId> visibleWindows(qint64 pid);
    // The window that holds the input focus as the X server has it (the root when none does).
    WId focusedWindow();
    // The window's title as the window system has it.
    QString windowName(WId window);
    // The window's position on the screen and its size.
    QRect geometry(WId window);
    // What the screen shows of the window (or of a part of it), as RGB.
    QImage grab(WId window, const QRect &part = QRect());

    // Output and errors of the last xdotool run that failed, for failure messages.
    QString lastError() const { return m_lastError; }

private:
    bool run(const QStringList &arguments, QByteArray *output = nullptr);

    QString m_lastError;
};
