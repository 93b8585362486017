// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "consolesearch.h"

#include "link/consolebuffer.h"

#include <algorithm>

namespace {
// Small enough that a step overshoots its time by little.
constexpr qint64 kSliceBytes = 256 << 10;
} // namespace

// The buffer is not owned: it must be non-null and outlive the search, which reads it in each
// slice of work.
ConsoleSearch::ConsoleSearch(const ConsoleBuffer *buffer, QObject *parent)
    : QObject(parent), m_buffer(buffer)
{
    // Single shot, so that step() decides after each turn whether another one follows.
    m_stepTimer.setSingleShot(true);
    connect(&m_stepTimer, &QTimer::timeout, this, &ConsoleSearch::step);
    connect(m_buffer, &ConsoleBuffer::appended, this, &ConsoleSearch::onAppended);
    connect(m_buffer, &ConsoleBuffer::cleared, this, &ConsoleSearch::onCleared);
}

// The end, exclusive, of the positions where a match can start. In 10 bytes a 3-byte text can
// start at 0 to 7, so this gives 8; data shorter than the text gives 0.
qint64 ConsoleSearch::lastStart() const
{
    return std::max<qint64>(0, m_buffer->size() - m_matcher.length() + 1);
}

int ConsoleSearch::progress() const
{
    // With no range to look at, the search counts as through.
    return m_total > 0 ? int(100 * m_done / m_total) : 100;
}

void ConsoleSearch::start(const QString &text, bool caseSensitive, qint64 anchor)
{
    m_segments.clear();
    m_stepTimer.stop();
    m_matcher = ByteMatcher(text, caseSensitive);
    m_count = 0;
    m_index = 0;
    m_countKnown = false;
    m_countedTo = 0;
    setMatch(-1);
    if (m_matcher.isEmpty()) {
        m_stopped = false;
        emit stateChanged();
        return;
    }
    const qint64 end = lastStart();
    anchor = std::clamp<qint64>(anchor, 0, end);
    // The two ranges split the match starts at the anchor, so a match reaching across it is
    // counted once, in the wrapped range. With anchor 4 and end 8 they are [4, 8) and [0, 4).
    run(Goal::FindAndCount, {{anchor, end, false, false}, {0, anchor, false, true}});
}

void ConsoleSearch::findNext()
{
    if (m_matcher.isEmpty())
        return;
    const qint64 from = m_match + 1; // 0 with no match shown
    const qint64 end = lastStart();
    if (!m_countKnown) {
        m_countedTo = 0;
        run(Goal::FindAndCount, {{from, end, false, false}, {0, from, false, true}});
    } else if (m_count > 0) {
        // The wrapped range takes in the shown match itself, so a sole match is found again.
        run(Goal::Find, {{from, end, false, false}, {0, std::min(from, end), false, true}});
    }
}

void ConsoleSearch::findPrevious()
{
    if (m_matcher.isEmpty())
        return;
    const qint64 end = lastStart();
    // With no match shown, the first range covers everything and run() drops the empty second one.
    const qint64 before = m_match < 0 ? end : m_match;
    if (!m_countKnown) {
        m_countedTo = 0;
        run(Goal::FindAndCount, {{0, before, true, false}, {before, end, true, true}});
    } else if (m_count > 0) {
        if (m_match < 0)
            m_index = m_count + 1; // so that the last match is number m_count
        run(Goal::Find, {{0, before, true, false}, {before, end, true, true}});
    }
}

void ConsoleSearch::stop()
{
    if (!isRunning())
        return;
    m_segments.clear();
    m_stepTimer.stop();
    m_stopped = true;
    emit stateChanged();
}

void ConsoleSearch::run(Goal goal, std::vector<Segment> segments)
{
    m_goal = goal;
    // Read before empty ranges are dropped, so the direction holds even when the first range is
    // one of them.
    m_forwards = segments.empty() || !segments.front().backwards;
    m_segments.clear();
    m_total = 0;
    for (const Segment &segment : segments) {
        if (segment.from < segment.to) {
            m_segments.push_back(segment);
            m_total += segment.to - segment.from;
        }
    }
    m_done = 0;
    m_targetFound = false;
    m_targetWrapped = false;
    m_counted = 0;
    m_countedFirst = 0;
    m_scanEnd = lastStart();
    // Matches before the scan's end: text that comes in while the search runs is counted on
    // top of these, after the match found.
    m_countAtScanEnd = m_count;
    m_stopped = false;
    if (goal == Goal::FindAndCount)
        m_countKnown = false;
    // The first step at once: a console of a few megabytes is through before the next paint.
    step();
}

void ConsoleSearch::step()
{
    QElapsedTimer clock;
    clock.start();
    // One slice is worked through even if the time budget is zero, so every step makes progress.
    bool more = work(kSliceBytes);
    while (more && clock.elapsed() < m_stepMs)
        more = work(kSliceBytes);
    if (more)
        m_stepTimer.start(0);
    else
        finish();
    emit stateChanged();
}

bool ConsoleSearch::work(qint64 sliceBytes)
{
    if (m_segments.empty())
        return false;
    Segment &segment = m_segments.front();
    qint64 from, to;
    if (segment.backwards) {
        from = std::max(segment.from, segment.to - sliceBytes);
        to = segment.to;
        segment.to = from;
    } else {
        from = segment.from;
        to = std::min(segment.to, segment.from + sliceBytes);
        segment.from = to;
    }
    // Copied out now, because the erase below leaves the reference on another segment or on none.
    const bool wrapped = segment.wrapped;
    const bool backwards = segment.backwards;
    if (segment.from >= segment.to)
        m_segments.erase(m_segments.begin());
    m_done += to - from;

    // The whole data is passed and only the starts are limited, so a match running over a slice's
    // edge is still found.
    const QByteArrayView data = m_buffer->bytes();
    auto target = [&] {
        return backwards ? m_matcher.findLast(data, from, to) : m_matcher.findFirst(data, from, to);
    };
    if (m_goal == Goal::Find) {
        const qint64 at = target();
        if (at < 0)
            return !m_segments.empty();
        m_targetFound = true;
        m_targetWrapped = wrapped;
        m_segments.clear();
        setMatch(at);
        return false;
    }

    const qint64 found = m_matcher.count(data, from, to);
    m_counted += found;
    if (!wrapped)
        m_countedFirst += found;
    // Slices come in search order, so the first one with a match holds the nearest, and target()
    // cannot fail here.
    if (found > 0 && !m_targetFound) {
        m_targetFound = true;
        m_targetWrapped = wrapped;
        setMatch(target());
    }
    return !m_segments.empty();
}

void ConsoleSearch::finish()
{
    m_stepTimer.stop();
    m_segments.clear();
    if (m_goal == Goal::Find) {
        if (m_targetFound) {
            if (m_forwards)
                m_index = m_targetWrapped ? 1 : m_index + 1;
            else
                m_index = m_targetWrapped ? m_countAtScanEnd : m_index - 1;
        }
        return;
    }
    // With matches at 2, 5 and 9 and anchor 4, three are counted, two of them before wrapping: the
    // match at 5 gets number 3 - 2 + 1 = 2.
    m_count = m_counted;
    m_countKnown = true;
    m_countedTo = m_scanEnd;
    // The first match forwards from the anchor comes after every match before it; the first
    // backwards is the last of them. Wrapped round, it is the first or the last of all.
    if (!m_targetFound)
        m_index = 0;
    else if (m_forwards)
        m_index = m_targetWrapped ? 1 : m_counted - m_countedFirst + 1;
    else
        m_index = m_targetWrapped ? m_counted : m_countedFirst;
    // Text received while the search ran.
    onAppended(0);
}

void ConsoleSearch::setMatch(qint64 start)
{
    if (start == m_match)
        return;
    m_match = start;
    // This goes out before finish() sets the match's number; the stateChanged() that ends the step
    // follows it.
    emit matchChanged(start, matchEnd());
}

void ConsoleSearch::onAppended(qint64)
{
    if (!m_countKnown || m_matcher.isEmpty())
        return;
    const qint64 end = lastStart();
    if (end <= m_countedTo)
        return;
    // Counting resumes at the first start not yet looked at, which may lie in the old text. For a
    // 3-byte text, growing from 10 to 15 bytes looks at starts 8 to 12.
    m_count += m_matcher.count(m_buffer->bytes(), m_countedTo, end);
    m_countedTo = end;
    emit stateChanged();
}

void ConsoleSearch::onCleared()
{
    m_segments.clear();
    m_stepTimer.stop();
    m_count = 0;
    m_index = 0;
    m_countedTo = 0;
    // The pattern stays, and zero is its full count now, so onAppended() can count new text
    // without another search.
    m_countKnown = !m_matcher.isEmpty();
    setMatch(-1);
    emit stateChanged();
}
