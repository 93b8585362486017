// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "lineratefigures.h"

#include <QHash>
#include <QLocale>

#include <cstdio>

namespace {

// Every figure with its name, listed once for writing and for reading.
template <typename Figures, typename Field> void fields(Figures &f, Field &&field)
{
    // The string is the key on the line and ties a written value to its member. The order here
    // sets only the order of writing, since reading looks names up in a hash.
    field("console_before", f.consoleBytesBefore);
    field("seconds", f.seconds);
    field("bytes", f.bytes);
    field("cpu", f.cpu);
    field("x_cpu", f.xServerCpu);
    field("chunks", f.chunks);
    field("paints", f.paints);
    field("painted_share", f.paintedShare);
    field("delay_median_ms", f.delayMedianMs);
    field("delay_p90_ms", f.delayP90Ms);
    field("delay_max_ms", f.delayMaxMs);
    field("unpainted", f.unpainted);
    field("idle_seconds", f.idleSeconds);
    field("idle_cpu", f.idleCpu);
    field("idle_x_cpu", f.idleXServerCpu);
    field("idle_events", f.idleEvents);
    field("caret_cpu", f.caretCpu);
    field("caret_events", f.caretEvents);
}

} // namespace

QByteArray LineRateFigures::toText() const
{
    QByteArrayList pairs;
    // The struct is const here, so each value arrives as a copy; fromText() runs the same list on
    // a mutable struct and gets references to fill.
    fields(*this, [&pairs](const char *name, double value) {
        // The shortest form that still reads back as the same double: 0.1 is written as 0.1,
        // without a tail of digits.
        pairs +=
            QByteArray(name) + '=' + QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    });
    return pairs.join(' ');
}

std::optional<LineRateFigures> LineRateFigures::fromText(QByteArrayView text)
{
    QHash<QByteArray, double> values;
    for (const QByteArray &pair : text.toByteArray().split(' ')) {
        const qsizetype eq = pair.indexOf('=');
        // Pieces without a name before the equals sign are dropped, such as the one empty piece an
        // empty text splits into. For a repeated name the last value wins.
        if (eq > 0)
            values.insert(pair.left(eq), pair.mid(eq + 1).toDouble());
    }
    LineRateFigures figures;
    bool complete = true;
    fields(figures, [&](const char *name, double &value) {
        const auto it = values.constFind(QByteArray(name));
        if (it == values.cend()) {
            // Reading goes on after a gap, so one run reports every missing name.
            std::fprintf(stderr, "result line: no %s\n", name);
            complete = false;
        } else {
            value = *it;
        }
    });
    if (!complete)
        return std::nullopt;
    return figures;
}
