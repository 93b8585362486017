// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "formmap.h"

#include "app/tformprogram.h"

#include <QLabel>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>

namespace {

// Only the corner is translated, because a child widget is never scaled within its window: a 75x25
// rect at (0,0) of a widget placed at (10,40) becomes (10,40) 75x25.
QRect inWindow(const QWidget *widget, const QRect &rect)
{
    const QWidget *window = widget->window();
    return QRect(widget->mapTo(window, rect.topLeft()), rect.size());
}

// Lays a window out as showing does, without mapping it on the screen.
void layOut(QWidget *window)
{
    // The attribute has to be set before show(), which applies the style and activates the
    // layouts, so sizes and tab rectangles read afterwards are final.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
}

} // namespace

FormMap::FormMap() : m_window(std::make_unique<TFormProgram>())
{
    layOut(m_window.get());
    // A descendant of m_window, which owns it, so the raw pointer is never deleted here. If it
    // stays null, aboutSize() and aboutControl() return empty values.
    m_about = m_window->findChild<QWidget *>(QStringLiteral("FormLicencje"));
    if (m_about)
        layOut(m_about);
}

// Defined here because unique_ptr needs the complete TFormProgram to delete it, and the header
// only declares it.
FormMap::~FormMap() = default;

QSize FormMap::windowSize() const
{
    return m_window->size();
}

QSize FormMap::aboutSize() const
{
    return m_about ? m_about->size() : QSize();
}

QRect FormMap::control(const char *name) const
{
    const auto *widget = m_window->findChild<QWidget *>(QLatin1String(name));
    // findChild() also descends into child windows such as the About window; a match there is
    // refused, since its rectangle would be relative to another window.
    return widget && widget->window() == m_window.get() ? inWindow(widget, widget->rect())
                                                        : QRect();
}

QRect FormMap::tab(const char *pageName) const
{
    const auto *pages = m_window->findChild<QTabWidget *>(QStringLiteral("PageControl"));
    const auto *page = m_window->findChild<QWidget *>(QLatin1String(pageName));
    const int index = pages && page ? pages->indexOf(page) : -1;
    // indexOf() gives -1 for a widget that is not itself a page.
    if (index < 0 || !pages->isTabVisible(index))
        return QRect();
    // tabRect() is in the tab bar's coordinates, so the mapping starts from the bar.
    return inWindow(pages->tabBar(), pages->tabBar()->tabRect(index));
}

QString FormMap::tabCaption(const char *pageName) const
{
    const auto *pages = m_window->findChild<QTabWidget *>(QStringLiteral("PageControl"));
    const auto *page = m_window->findChild<QWidget *>(QLatin1String(pageName));
    return pages && page ? pages->tabText(pages->indexOf(page)) : QString();
}

QRect FormMap::menuItem(const QString &caption) const
{
    const QMenuBar *bar = m_window->menuBar();
    // Only top-level entries are searched, and the caption must equal the action's text exactly,
    // including any & mnemonic.
    for (QAction *action : bar->actions())
        if (action->isVisible() && action->text() == caption)
            return inWindow(bar, bar->actionGeometry(action));
    return QRect();
}

QRect FormMap::aboutControl(const char *name) const
{
    const auto *widget = m_about ? m_about->findChild<QWidget *>(QLatin1String(name)) : nullptr;
    return widget ? inWindow(widget, widget->rect()) : QRect();
}

QImage FormMap::statusArea(bool open) const
{
    auto *status = m_window->findChild<QLabel *>(QStringLiteral("Status"));
    if (!status)
        return QImage();
    // Kept so the label can be put back below, leaving no trace of one call in the next.
    const QString shown = status->text();
    const QPalette palette = status->palette();
    if (open) {
        QPalette green = palette;
        green.setColor(QPalette::WindowText, QColor(0, 128, 0));
        status->setPalette(green);
        status->setText(QStringLiteral("Status: połączono"));
    } else {
        QPalette red = palette;
        red.setColor(QPalette::WindowText, QColor(255, 0, 0));
        status->setPalette(red);
        status->setText(QStringLiteral("Status: rozłączono"));
    }
    // Grabbing through the window includes what is painted behind the label. The fixed format
    // matters because QImage comparison takes the format into account.
    const QImage image = m_window->grab(inWindow(status, status->rect()))
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    status->setText(shown);
    status->setPalette(palette);
    return image;
}
