// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "timewindow.h"

#include <algorithm>

// Sets the half-open range of time on show. New readings move it while following is on; zooming or
// showing everything turns that off, so later updates leave the chosen range alone.
void TimeWindow::update(qint64 first, qint64 newest)
{
    if (!m_following)
        return;
    // The newest reading just inside the right edge: the range is half open.
    const qint64 end = newest + 1;
    if (end - first < m_span) {
        m_from = first;
        // With the default span, 20 s of readings still get a 60 s window; a span below a minute
        // caps that.
        m_to = std::max(end, first + std::min(ShortestFitMs, m_span));
    } else {
        m_from = end - m_span;
        m_to = end;
    }
}

void TimeWindow::zoom(double factor, qint64 around)
{
    if (m_to <= m_from)
        return;
    m_following = false;
    const double shown = double(m_to - m_from);
    const double longest = std::max(double(LongestSpanMs), shown);
    const auto span = qint64(std::clamp(shown * factor, double(ShortestSpanMs), longest));
    // With 0 to 600,000, around 150,000 and factor 0.5, the share 0.25 gives 75,000 to 375,000.
    const double share = double(around - m_from) / double(m_to - m_from);
    m_from = around - qint64(share * double(span));
    m_to = m_from + span;
    m_span = span;
}

void TimeWindow::showAll(qint64 first, qint64 newest)
{
    // m_span stays untouched, so following again restores the earlier width.
    m_following = false;
    m_from = first;
    m_to = std::max(newest, first + ShortestSpanMs) + 1;
}
