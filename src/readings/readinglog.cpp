// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "readinglog.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <limits>

namespace {

// The scanner splits replies at byte 30, so no text can hold it.
constexpr char TextEnd = 30;

QByteArray csvField(const QByteArray &text)
{
    if (!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r'))
        return text;
    QByteArray quoted = text;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

// A number beyond a float's range would stretch the chart's scale to infinity: a gap instead.
float asFloat(double value)
{
    const auto single = float(value);
    return std::isfinite(single) ? single : std::numeric_limits<float>::quiet_NaN();
}

} // namespace

QString ReadingLog::label(int series)
{
    return QString::fromUtf8(InputReading::SensorCells[std::size_t(series)].label);
}

bool ReadingLog::isDigital(int series)
{
    return series >= 20; // INP1D onwards
}

float ReadingLog::number(const QString &text)
{
    // Most texts are plain decimals ("1203", "-21.50"): read those directly, which gives the
    // same number as the locale below at a fraction of the cost (a day's file opens in a
    // fraction of the time).
    if (!text.isEmpty() && text.size() < 32) {
        char plainText[32];
        qsizetype length = 0;
        bool plainDecimal = true;
        bool point = false;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= '0' && u <= '9') {
            } else if (u == '-' && length == 0) {
            } else if (u == '.' && !point && length > 0 && plainText[length - 1] != '-') {
                point = true;
            } else {
                plainDecimal = false;
                break;
            }
            plainText[length++] = char(u);
        }
        if (plainDecimal && plainText[length - 1] != '-' && plainText[length - 1] != '.') {
            double value = 0;
            const auto [end, error] = std::from_chars(plainText, plainText + length, value);
            if (error == std::errc() && end == plainText + length)
                return asFloat(value);
        }
    }
    // "1,250" is no number: a thousands separator would read it as 1250, a decimal comma as
    // 1.25, and the controller writes neither. One a thread: a file is read on a thread of
    // its own while the window's readings come in.
    thread_local const QLocale plain = [] {
        QLocale locale = QLocale::c();
        locale.setNumberOptions(QLocale::RejectGroupSeparator);
        return locale;
    }();
    bool ok = false;
    const double value = plain.toDouble(text.trimmed(), &ok);
    return ok ? asFloat(value) : std::numeric_limits<float>::quiet_NaN();
}

void ReadingLog::append(qint64 msecs, const InputReading::Outcome &reading)
{
    msecs += m_clockShift;
    if (!m_times.empty() && msecs < m_times.back()) {
        const qint64 placed = m_times.back() + (m_sinceLast.isValid() ? m_sinceLast.elapsed() : 0);
        m_clockShift += placed - msecs;
        msecs = placed;
    }
    m_sinceLast.start();
    m_times.push_back(msecs);
    m_textStarts.push_back(quint32(m_texts.size()));
    for (const QString &text : reading.cellTexts) {
        m_values.push_back(number(text));
        m_texts += text.toUtf8();
        m_texts += TextEnd;
    }
}

void ReadingLog::clear()
{
    m_times.clear();
    m_values.clear();
    m_texts.clear();
    m_textStarts.clear();
    m_clockShift = 0;
    m_sinceLast.invalidate();
}

QString ReadingLog::text(qsizetype reading, int series) const
{
    qsizetype start = m_textStarts[std::size_t(reading)];
    for (int i = 0; i < series; ++i)
        start = m_texts.indexOf(TextEnd, start) + 1;
    return QString::fromUtf8(m_texts.mid(start, m_texts.indexOf(TextEnd, start) - start));
}

qsizetype ReadingLog::lowerBound(qint64 msecs) const
{
    return qsizetype(std::lower_bound(m_times.begin(), m_times.end(), msecs) - m_times.begin());
}

std::size_t ReadingLog::memoryBytes() const
{
    return m_times.capacity() * sizeof(qint64) + m_values.capacity() * sizeof(float) +
           std::size_t(m_texts.capacity()) + m_textStarts.capacity() * sizeof(quint32);
}

QByteArray ReadingLog::csvHeader()
{
    QByteArray header = "Czas";
    for (int series = 0; series < SeriesCount; ++series)
        header += ',' + csvField(label(series).toUtf8());
    return header + "\r\n";
}

QByteArray ReadingLog::csvRow(qsizetype reading) const
{
    // Local time with its offset from UTC (ISO 8601), so that the hour repeated when summer
    // time ends stays two different hours.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(time(reading));
    const int offset = local.offsetFromUtc();
    QByteArray row = (local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
                      QStringLiteral("%1%2:%3")
                          .arg(QLatin1Char(offset < 0 ? '-' : '+'))
                          .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                          .arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0')))
                         .toUtf8();
    qsizetype start = m_textStarts[std::size_t(reading)];
    for (int series = 0; series < SeriesCount; ++series) {
        const qsizetype end = m_texts.indexOf(TextEnd, start);
        row += ',' + csvField(m_texts.mid(start, end - start));
        start = end + 1;
    }
    return row + "\r\n";
}

QByteArray ReadingLog::csv() const
{
    QByteArray csv = csvHeader();
    for (qsizetype reading = 0; reading < size(); ++reading)
        csv += csvRow(reading);
    return csv;
}

QList<QList<QPointF>> ReadingLog::segments(int series, qint64 from, qint64 to, int buckets) const
{
    QList<QList<QPointF>> result;
    if (to <= from || buckets < 1)
        return result;
    const qsizetype first = lowerBound(from);
    const qsizetype last = lowerBound(to);
    QList<QPointF> current;
    const auto endSegment = [&] {
        if (!current.isEmpty())
            result.append(current);
        current.clear();
    };
    const qint64 span = to - from;
    const float *values = m_values.data() + series;
    qsizetype i = first;
    while (i < last) {
        // One bucket: the readings whose time falls in the same slice. Its lowest and highest
        // numbers are its points; a bucket with no number at all is a gap and ends the
        // segment. A gap among numbers within one bucket is narrower than a pixel: leaving it
        // out keeps a flaky sensor (a number every other reading) to two points a bucket
        // instead of a segment per reading. Reading i is in bucket b while
        // (time - from) * buckets < (b + 1) * span, in whole numbers.
        const qint64 bucket = (time(i) - from) * buckets / span;
        const qint64 limit = (bucket + 1) * span;
        qsizetype lowest = -1;
        qsizetype highest = -1;
        float low = 0;
        float high = 0;
        for (; i < last && (m_times[std::size_t(i)] - from) * buckets < limit; ++i) {
            const float v = values[std::size_t(i) * SeriesCount];
            if (std::isnan(v))
                continue;
            if (lowest < 0 || v < low) {
                lowest = i;
                low = v;
            }
            if (highest < 0 || v > high) {
                highest = i;
                high = v;
            }
        }
        if (lowest < 0) {
            endSegment();
            continue;
        }
        const qsizetype a = std::min(lowest, highest), b = std::max(lowest, highest);
        current.append(QPointF(double(time(a)), double(value(a, series))));
        if (b != a)
            current.append(QPointF(double(time(b)), double(value(b, series))));
    }
    endSegment();
    return result;
}
