// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QRect>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// Watches, from a connection of its own to the X server, what a window of another program
// shows: each time the server reports that the window's pixels changed (the DAMAGE
// extension), the watch reads a part of the window back from the server and looks for a
// marker, a horizontal run of lit pixels at least markerPx long (a row of underscores; text
// never draws one). It notes when the marker appears: the moment the read that first shows it
// came back, so the pixels were on the server by then.
class ScreenWatch
{
public:
    ScreenWatch() = default;
    ~ScreenWatch();
    ScreenWatch(const ScreenWatch &) = delete;
    ScreenWatch &operator=(const ScreenWatch &) = delete;

    // `area` is in the window's own coordinates. False with the reason in error when the
    // display or its DAMAGE extension cannot be reached.
    bool start(const QString &display, quint32 window, const QRect &area, int markerPx,
               QString *error);
    void stop();

    // CLOCK_MONOTONIC times, in ns, at which the marker was seen after a read that did not
    // show it.
    std::vector<qint64> appearances() const;
    // How many times the window's pixels changed, and how many reads of the area were made.
    int changes() const { return m_changes; }
    int reads() const { return m_reads; }

private:
    void watch(void *connection, quint32 window);

    QRect m_area;
    int m_markerPx = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_changes{0};
    std::atomic<int> m_reads{0};
    mutable std::mutex m_mutex;
    std::vector<qint64> m_appearances;
};
