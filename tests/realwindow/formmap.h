// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

class TFormProgram;
class QWidget;

// Where things are in the program's windows. It builds its own copy of the main window and
// the About window from the same forms, with the same style and fonts on the same display,
// never shown on the screen, and reads the rectangles of their controls relative to the
// window's top-left corner: the point a person aims at in the real program's window.
class FormMap
{
public:
    FormMap();
    ~FormMap();

    QSize windowSize() const;
    QSize aboutSize() const;

    // Rectangles relative to the main window; empty when the form has no such thing.
    QRect control(const char *name) const;
    // The tab of the page with this object name.
    QRect tab(const char *pageName) const;
    QString tabCaption(const char *pageName) const;
    // An item of the menu bar, by its caption.
    QRect menuItem(const QString &caption) const;
    // A control of the About window, relative to that window.
    QRect aboutControl(const char *name) const;

    // What the main window shows where the connection state is, for the port open or closed.
    QImage statusArea(bool open) const;

private:
    std::unique_ptr<TFormProgram> m_window;
    QWidget *m_about = nullptr;
};
