// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "valuekind.h"

#include "readinglog.h"

#include <algorithm>
#include <cmath>

namespace ValueKinds {

ValueKind of(int series)
{
    if (ReadingLog::isDigital(series))
        return ValueKind::State;
    const QString label = ReadingLog::label(series);
    if (label.endsWith(QLatin1String("(ADC)")))
        return ValueKind::Adc;
    if (label == QLatin1String("Vin"))
        return ValueKind::Supply;
    if (label == QLatin1String("DTH w"))
        return ValueKind::Humidity;
    if (label.startsWith(QLatin1String("INP")))
        return ValueKind::Analogue;
    return ValueKind::Temperature; // PT100, DTH t, DS1..DS8
}

QString caption(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Temperature:
        return QStringLiteral("Temperatura");
    case ValueKind::Supply:
        return QStringLiteral("Vin");
    case ValueKind::Adc:
        return QStringLiteral("ADC");
    case ValueKind::Analogue:
        return QStringLiteral("Wejścia analogowe");
    case ValueKind::Humidity:
        return QStringLiteral("Wilgotność");
    case ValueKind::State:
        return QStringLiteral("Stan");
    }
    return QString();
}

std::pair<double, double> scale(double low, double high)
{
    if (!(low <= high))
        return {0.0, 1.0};
    // A flat line gets a band around it relative to its size (0.5 at least), so a small
    // wobble of a large value does not fill the height as if it were a swing.
    const double pad = high - low > 1e-9 * std::max(std::abs(low), std::abs(high))
                           ? (high - low) * 0.08
                           : std::max(std::abs(high) * 0.02, 0.5);
    // The ends on a grid of a tenth of the range's order: the next reading, a little higher
    // or lower, mostly leaves the scale as it is, and a scale that stays costs no new labels.
    const double step = std::pow(10.0, std::floor(std::log10(high - low + 2 * pad))) / 10;
    return {std::floor((low - pad) / step) * step, std::ceil((high + pad) / step) * step};
}

double tickInterval(double bottom, double top, int maxIntervals)
{
    // 1, 2 or 5 times a power of ten: the smallest that makes no more intervals than asked.
    const double span = top - bottom;
    if (!(span > 0))
        return 1.0;
    double interval = std::pow(10.0, std::floor(std::log10(span)) - 1);
    for (int i = 0; span / interval > std::max(1, maxIntervals) && i < 12; ++i)
        interval *= i % 3 == 1 ? 2.5 : 2.0; // 1, 2, 5, 10, 20, 50, ...
    return interval;
}

} // namespace ValueKinds
