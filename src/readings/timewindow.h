// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>

#include <utility>

// The stretch of time a chart shows, msecs since the epoch. While following, it ends at the
// newest reading and keeps its span; a session shorter than the span is shown from its first
// reading to its newest (a minute at least), so the lines fill the width instead of a corner
// of it. Zooming or showing everything stops the following.
class TimeWindow
{
public:
    static constexpr qint64 DefaultSpanMs = 10 * 60 * 1000;
    static constexpr qint64 ShortestSpanMs = 5 * 1000;
    static constexpr qint64 ShortestFitMs = 60 * 1000;
    // Zooming out stops at a year (or at the span shown, when that is more): a wider axis
    // shows nothing more, and one zoomed out without end leaves the times a chart can hold.
    static constexpr qint64 LongestSpanMs = qint64(366) * 24 * 3600 * 1000;

    bool isFollowing() const { return m_following; }
    void setFollowing(bool on) { m_following = on; }
    qint64 from() const { return m_from; }
    qint64 to() const { return m_to; }
    qint64 span() const { return m_span; }

    // The readings now run from first to newest: a following window moves to them.
    void update(qint64 first, qint64 newest);
    // factor < 1 zooms in; around keeps its place on the axis.
    void zoom(double factor, qint64 around);
    void showAll(qint64 first, qint64 newest);

private:
    bool m_following = true;
    qint64 m_from = 0;
    qint64 m_to = 0;
    qint64 m_span = DefaultSpanMs;
};
