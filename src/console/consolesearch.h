// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "bytematcher.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <vector>

class ConsoleBuffer;

// The console's find, run in steps on the user-interface thread: a console of a gigabyte takes
// about a second to count through, and the window keeps painting and receiving meanwhile. A
// step works for at most kStepMs and then lets the event loop run; the buffer is only read
// between appends, so no lock is needed and nothing received is held up.
//
// A new text (or case option) looks from an anchor forwards, wrapping at the end, and counts
// every match on the way: the first match found is shown at once, the count ("3 z 41") once
// the whole console is through. Next and previous then look only for the neighbouring match,
// and text received later is counted as it comes. Clearing the console forgets the match.
class ConsoleSearch : public QObject
{
    Q_OBJECT

public:
    // One step's work: well inside a frame of a 60 Hz screen.
    static constexpr int kStepMs = 6;

    explicit ConsoleSearch(const ConsoleBuffer *buffer, QObject *parent = nullptr);

    // A step works through at least one slice of 256 KiB, then more while its time lasts.
    void setStepBudget(int ms) { m_stepMs = ms; }

    // Looks for text from anchor on; an empty text stops everything and forgets the match.
    void start(const QString &text, bool caseSensitive, qint64 anchor);
    void findNext();
    void findPrevious();
    // Stops a search under way; the match shown so far stays.
    void stop();

    bool isRunning() const { return !m_segments.empty(); }
    bool wasStopped() const { return m_stopped; }
    bool hasPattern() const { return !m_matcher.isEmpty(); }
    bool hasMatch() const { return m_match >= 0; }
    qint64 matchStart() const { return m_match; }
    qint64 matchEnd() const { return m_match < 0 ? -1 : m_match + m_matcher.length(); }
    // Whether every byte received so far has been counted; then matchCount() holds and a
    // shown match has its number in matchIndex() (from 1).
    bool countKnown() const { return m_countKnown; }
    qint64 matchCount() const { return m_count; }
    qint64 matchIndex() const { return m_index; }
    // Of the search under way, in percent.
    int progress() const;

signals:
    // Another match is shown, or none (start < 0).
    void matchChanged(qint64 start, qint64 end);
    // The count, the progress or the running state changed.
    void stateChanged();

private:
    // Match starts [from, to) to look at, from the front or from the back.
    struct Segment
    {
        qint64 from = 0;
        qint64 to = 0;
        bool backwards = false;
        // Lies beyond the end of the console, wrapped round to.
        bool wrapped = false;
    };
    enum class Goal
    {
        // Find the first match and count all: a new text.
        FindAndCount,
        // Find the neighbouring match only: next or previous with the count known.
        Find,
    };

    void run(Goal goal, std::vector<Segment> segments);
    void step();
    // Works through a slice of the first segment; false once the search is over.
    bool work(qint64 sliceBytes);
    void finish();
    void setMatch(qint64 start);
    void onAppended(qint64 oldSize);
    void onCleared();
    qint64 lastStart() const;

    const ConsoleBuffer *m_buffer;
    ByteMatcher m_matcher;
    QTimer m_stepTimer;
    int m_stepMs = kStepMs;

    qint64 m_match = -1;
    qint64 m_index = 0;
    qint64 m_count = 0;
    bool m_countKnown = false;
    bool m_stopped = false;
    // Match starts below this are counted in m_count.
    qint64 m_countedTo = 0;
    qint64 m_countAtScanEnd = 0;

    // The search under way.
    Goal m_goal = Goal::Find;
    bool m_forwards = true;
    std::vector<Segment> m_segments;
    qint64 m_total = 0;
    qint64 m_done = 0;
    bool m_targetFound = false;
    bool m_targetWrapped = false;
    // Matches counted in all segments, and in those not wrapped round to.
    qint64 m_counted = 0;
    qint64 m_countedFirst = 0;
    qint64 m_scanEnd = 0;
};
