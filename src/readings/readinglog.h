// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "replies/inputreading.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPointF>
#include <QString>

#include <cmath>
#include <vector>

// Every input reading of the session with the time it arrived: the sensor table over time.
// The 29 values of a reading are kept twice: as numbers for the chart (NaN where the text is
// not a number, so the chart shows a gap rather than a zero) and as the text the controller
// sent, for the CSV export. About 170 bytes a reading: a day at one reading a second is
// about 15 MB.
class ReadingLog
{
public:
    static constexpr int SeriesCount = InputReading::EntryCount;

    // The name of series i: the label of its row in the sensor table.
    static QString label(int series);
    // INP1D..INP4D and OUT0..OUT4: states 0 and 1, drawn as steps on their own axis.
    static bool isDigital(int series);
    // A reading's text as a number; NaN for anything that is not one (empty, "--", "ERR").
    static float number(const QString &text);

    // A reading as the scanner read it, at msecs since the epoch (UTC). Times never go back:
    // when the computer's clock is set back, a reading stamped earlier than the last is
    // placed after it by the time that really passed since, and the readings after it keep
    // that shift. So the chart goes on moving and the readings keep their spacing, instead
    // of piling up at one instant until the clock has caught up again.
    void append(qint64 msecs, const InputReading::Outcome &reading);
    void clear();

    qsizetype size() const { return qsizetype(m_times.size()); }
    bool isEmpty() const { return m_times.empty(); }
    qint64 time(qsizetype reading) const { return m_times[std::size_t(reading)]; }
    float value(qsizetype reading, int series) const
    {
        return m_values[std::size_t(reading) * SeriesCount + std::size_t(series)];
    }
    QString text(qsizetype reading, int series) const;
    // The first reading at or after msecs (size() when there is none).
    qsizetype lowerBound(qint64 msecs) const;
    // Bytes held, for the benchmark.
    std::size_t memoryBytes() const;

    // CSV, one column per value with the labels as the header, times as local ISO 8601 with
    // the offset from UTC ("2026-12-16T14:03:07.215+01:00"); texts as the controller sent
    // them, quoted where needed.
    static QByteArray csvHeader();
    QByteArray csvRow(qsizetype reading) const;
    QByteArray csv() const;

    // The points to draw of one series over [from, to): at most two a bucket (the lowest and
    // the highest value of each of `buckets` equal slices of time, in time order), so a chart
    // never gets more points than it has pixels. A reading that is not a number ends a
    // segment: each segment is drawn as its own line, and the gap stays empty.
    QList<QList<QPointF>> segments(int series, qint64 from, qint64 to, int buckets) const;

private:
    std::vector<qint64> m_times;
    std::vector<float> m_values; // SeriesCount a reading
    QByteArray m_texts;          // the readings' texts, each ended by byte 30
    std::vector<quint32> m_textStarts;
    // How far the clock has been set back during the session, and the steady time since
    // the last reading, which says how much later than it the next one came.
    qint64 m_clockShift = 0;
    QElapsedTimer m_sinceLast;
};
