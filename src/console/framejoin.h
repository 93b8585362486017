// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class ConsoleView;
class QWidget;

// While text streams into the console, its frames repaint the window 12 or 13 times a second. Any
// other paint of the window (a caret's blink, a status that changes) would be a pass of its
// own: the widgets painted, then a flush to the display, which the X server has to take in.
// This lets such a paint wait for the console's next frame, at most one frame and a little, so
// that the window is painted and flushed once per frame. Paints within a moment of the
// person's own keys, clicks, pointer moves and wheel turns, or while a selection is dragged in
// the console, never wait: what they type shows at once.
//
// It holds the window's update request (the repaint manager sends one and waits for it to be
// handled before it asks again) and hands it back when the console has synced.
class FrameJoin : public QObject
{
    Q_OBJECT

public:
    // How long after input the window's paints go as they come.
    static constexpr int kInputQuietMs = 300;
    // How late the console's next frame may come after ConsoleView::kLatestSyncMs (the event
    // loop's own delay) before a held paint goes without it.
    static constexpr int kFrameLateMs = 10;

    FrameJoin(QWidget *window, ConsoleView *console);

    bool isHolding() const { return m_held; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void release();
    void watchWindowHandle();

    QWidget *m_window;
    ConsoleView *m_console;
    QTimer m_fallback;
    QElapsedTimer m_sinceInput;
    QElapsedTimer m_sinceFrame; // since the console's last sync
    bool m_held = false;
    bool m_passing = false;  // the request posted by release()
    bool m_frameDue = false; // the console synced since the last request went through
};
