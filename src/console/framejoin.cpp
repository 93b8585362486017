// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "framejoin.h"

#include "consoleview.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

FrameJoin::FrameJoin(QWidget *window, ConsoleView *console)
    : QObject(window), m_window(window), m_console(console)
{
    m_fallback.setSingleShot(true);
    // The console's frames may stop at any moment (the talk ends): a held paint never waits
    // longer than a frame would. The wait ends a little after the next frame is due, on a
    // precise timer: a coarse one, or one due with the frame itself, often went first, and
    // the paint it released was a pass of its own after all.
    m_fallback.setTimerType(Qt::PreciseTimer);
    connect(&m_fallback, &QTimer::timeout, this, &FrameJoin::release);
    connect(console, &ConsoleView::synced, this, [this] {
        m_sinceFrame.start();
        // The request that follows carries the console's frame: it goes at once.
        m_frameDue = true;
        release();
    });
    window->installEventFilter(this);
    watchWindowHandle();
}

void FrameJoin::watchWindowHandle()
{
    // Input reaches the window's QWindow first, before the widget it is for.
    if (QWindow *handle = m_window->windowHandle())
        handle->installEventFilter(this);
}

bool FrameJoin::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
        if (watched != m_window) {
            m_sinceInput.start();
            release();
        }
        break;
    case QEvent::WinIdChange:
    case QEvent::Show:
        if (watched == m_window)
            watchWindowHandle();
        break;
    case QEvent::UpdateRequest:
        if (watched != m_window)
            break;
        if (std::exchange(m_passing, false) | std::exchange(m_frameDue, false))
            break;
        if (m_held)
            return true;
        // While a selection is dragged (past the console's edge it scrolls on its own, in
        // steps of its own) the paints go as they come, too. Only the console's own drag
        // counts: a button state the program never saw released (a popup closed by a press
        // on another application) must not stop the joining for good.
        if (m_console->isStreaming() &&
            (!m_sinceInput.isValid() || m_sinceInput.elapsed() >= kInputQuietMs) &&
            !m_console->isSelecting()) {
            m_held = true;
            const qint64 due = ConsoleView::kLatestSyncMs + kFrameLateMs -
                               (m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : 0);
            m_fallback.start(
                int(std::clamp<qint64>(due, 1, ConsoleView::kLatestSyncMs + kFrameLateMs)));
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void FrameJoin::release()
{
    if (!m_held)
        return;
    m_held = false;
    m_fallback.stop();
    // Posted, as the repaint manager posts it: the console's frame marks what it changed
    // first, and one pass paints it all.
    m_passing = true;
    QCoreApplication::postEvent(m_window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}
