// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "receivefigures.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <cmath>
#include <cstdio>

namespace {

template <typename Window, typename Field>
void windowFields(const char *prefix, Window &w, Field &field)
{
    // The prefix keeps the three windows apart on one line: "start" makes start_chunk_us, "end"
    // makes end_chunk_us.
    const QByteArray p = QByteArray(prefix) + '_';
    field(p + "chunk_us", w.chunkUs);
    field(p + "median_chunk_us", w.medianChunkUs);
    field(p + "median_chunk_cpu_us", w.medianChunkCpuUs);
    field(p + "wall_chunk_us", w.wallChunkUs);
    field(p + "cpu_chunk_us", w.cpuChunkUs);
    field(p + "chunk_bytes", w.chunkBytes);
    field(p + "max_chunk_us", w.maxChunkUs);
}

// Every figure with its name on the line, listed once for writing and for reading, so the two
// cannot disagree.
template <typename Figures, typename Field> void fields(Figures &f, Field &field)
{
    field("bytes", f.bytes);
    field("seconds", f.seconds);
    field("rate", f.rate);
    field("cpu", f.cpu);
    field("cpu_rate", f.cpuRate);
    field("chunks", f.chunks);
    field("base_mib", f.baseMiB);
    field("rss_mib", f.rssMiB);
    field("peak_mib", f.peakMiB);
    field("rss_per_byte", f.rssPerByte);
    field("share_receive", f.shareReceive);
    field("share_write", f.shareWrite);
    field("share_display", f.shareDisplay);
    field("share_other", f.shareOther);
    field("display_events", f.displayEvents);
    windowFields("start", f.start, field);
    field("start_at_mb", f.startAtMb);
    windowFields("end", f.end, field);
    field("end_at_mb", f.endAtMb);
    windowFields("all", f.all, field);
    // Optional figures go through group(), because the two visitors treat absence differently:
    // Writer skips the fields, while Reader must try them to learn whether the line has them.
    field.group(f.paint, [&field](auto &paint) {
        field("paint_first_ms", paint.firstMs);
        field("paint_median_ms", paint.medianMs);
        field("paint_max_ms", paint.maxMs);
    });
    field.group(f.view, [&field](auto &view) {
        field("rows", view.rows);
        field("index_bytes", view.indexBytes);
        field("buffer_capacity", view.bufferCapacity);
        field("line_times_bytes", view.lineTimesBytes);
    });
}

// The visitor that turns fields() into text. The overloads are picked by the member's type, so
// integers are written digit for digit and doubles in their shortest exact form.
class Writer
{
public:
    void operator()(const QByteArray &name, double value)
    {
        add(name, QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
    }
    void operator()(const QByteArray &name, qint64 value) { add(name, QByteArray::number(value)); }
    template <typename T, typename Fields>
    void group(const std::optional<T> &figures, Fields fields)
    {
        if (figures)
            fields(*figures);
    }

    QByteArray text() const { return m_text; }

private:
    void add(const QByteArray &name, const QByteArray &value)
    {
        // The space goes before each pair but the first, so the line neither starts nor ends with
        // one, and Reader's split yields no empty pieces.
        if (!m_text.isEmpty())
            m_text += ' ';
        m_text += name + '=' + value;
    }

    QByteArray m_text;
};

// The visitor that fills the members from a parsed line. Nothing fails while fields() runs: gaps
// are only collected, and matched() gives the verdict, so it has to be called after fields() is
// through.
class Reader
{
public:
    explicit Reader(QByteArrayView text)
    {
        for (const QByteArray &pair : text.toByteArray().split(' ')) {
            const qsizetype eq = pair.indexOf('=');
            if (eq > 0)
                m_values.insert(pair.left(eq), pair.mid(eq + 1).toDouble());
        }
    }

    void operator()(const QByteArray &name, double &value)
    {
        if (const auto found = take(name))
            value = *found;
    }
    void operator()(const QByteArray &name, qint64 &value)
    {
        // Values are held as doubles, so a count comes back exactly up to 2^53; rounding turns it
        // into an integer again.
        if (const auto found = take(name))
            value = std::llround(*found);
    }
    // A group is there with all its figures or not at all.
    template <typename T, typename Fields> void group(std::optional<T> &figures, Fields fields)
    {
        // These sizes are the state to compare with and return to. On a line without paint
        // figures, the three paint names are added to the missing list and then cut off again,
        // leaving the optional empty. If only paint_max_ms is there, the group counts as present
        // and the other two names stay missing, which makes matched() false.
        const qsizetype missingBefore = m_missing.size();
        const qsizetype takenBefore = m_taken.size();
        T value;
        fields(value);
        if (m_taken.size() == takenBefore)
            m_missing.resize(missingBefore);
        else
            figures = value;
    }

    // Complains on stderr about what did not match.
    bool matched() const
    {
        for (const QByteArray &name : m_missing)
            std::fprintf(stderr, "result line: no %s\n", name.constData());
        for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
            // A name nobody asked for means that the writer of the line and this list of fields
            // differ.
            if (!m_taken.contains(it.key()))
                std::fprintf(stderr, "result line: unknown %s\n", it.key().constData());
        }
        // Only names found in the parsed values enter the taken set, so equal sizes mean that each
        // name on the line was used.
        return m_missing.isEmpty() && m_taken.size() == m_values.size();
    }

private:
    std::optional<double> take(const QByteArray &name)
    {
        const auto it = m_values.constFind(name);
        if (it == m_values.cend()) {
            m_missing.append(name);
            return std::nullopt;
        }
        // Only a hit is recorded, which lets group() tell from the growth of this set whether any
        // of its figures was there.
        m_taken.insert(name);
        return *it;
    }

    QHash<QByteArray, double> m_values;
    QSet<QByteArray> m_taken;
    QByteArrayList m_missing;
};

} // namespace

QByteArray ReceiveFigures::toText() const
{
    Writer writer;
    fields(*this, writer);
    return writer.text();
}

std::optional<ReceiveFigures> ReceiveFigures::fromText(QByteArrayView text)
{
    ReceiveFigures figures;
    Reader reader(text);
    fields(figures, reader);
    // The check waits until all fields have been tried, so stderr gets the full list of mismatches
    // before the figures are discarded.
    if (!reader.matched())
        return std::nullopt;
    return figures;
}
