// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <utility>

// What a value of the reading measures. Values of one kind share a scale on the chart; kinds
// differ by orders of magnitude (a supply voltage of about 1,200 beside temperatures of 20).
enum class ValueKind
{
    Temperature, // PT100, DTH t, DS1..DS8
    Supply,      // Vin
    Adc,         // the raw ADC values: Vin (ADC), PT1000 (ADC), INP1A..INP3A (ADC)
    Analogue,    // the analogue inputs INP1A..INP3A
    Humidity,    // DTH w
    State,       // the digital inputs and outputs: 0 or 1
};

namespace ValueKinds {

inline constexpr int Count = 6;

ValueKind of(int series);
// The caption of the kind's scale on the chart.
QString caption(ValueKind kind);
// The range a scale shows for values from low to high: all of them, with a margin above and
// below, so no line runs along the frame; a value that stays the same sits in the middle.
std::pair<double, double> scale(double low, double high);
// The distance between the labelled ticks of a scale from bottom to top: a round number, for
// at most maxIntervals intervals (labels closer than their height would be cut short).
double tickInterval(double bottom, double top, int maxIntervals);

} // namespace ValueKinds
