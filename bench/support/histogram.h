// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>

#include <vector>

// Times of single chunks, in steps of a quarter microsecond up to 5 ms and of 100 us up to
// 2 s: the median is what a chunk costs, untouched by the moments another program on the
// machine takes the core.
class Histogram
{
public:
    void add(qint64 ns);
    double medianUs() const;

private:
    static constexpr qint64 FineStepNs = 250;
    static constexpr qint64 FineEndNs = 5000000;
    static constexpr qint64 FineBins = FineEndNs / FineStepNs;
    static constexpr qint64 CoarseStepNs = 100000;
    static constexpr qint64 CoarseBins = 20000;

    std::vector<qint64> m_bins = std::vector<qint64>(std::size_t(FineBins + CoarseBins));
    qint64 m_count = 0;
};
