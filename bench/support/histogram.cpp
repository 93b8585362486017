// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "histogram.h"

#include <algorithm>

// Sorts durations into fine and coarse bins and finds the median by walking the counts up to half
// the total. 1300 ns falls in bin 5 and reads back as that bin's middle, 1.375 us. Times beyond
// the range count in the last bin.
void Histogram::add(qint64 ns)
{
    const qint64 bin =
        ns < FineEndNs ? ns / FineStepNs : FineBins + (ns - FineEndNs) / CoarseStepNs;
    ++m_bins[std::size_t(std::min<qint64>(bin, qint64(m_bins.size()) - 1))];
    ++m_count;
}

double Histogram::medianUs() const
{
    qint64 seen = 0;
    for (std::size_t i = 0; i < m_bins.size(); ++i) {
        seen += m_bins[i];
        if (m_count > 0 && 2 * seen >= m_count) {
            const qint64 bin = qint64(i);
            const double ns = bin < FineBins
                                  ? (double(bin) + 0.5) * FineStepNs
                                  : FineEndNs + (double(bin - FineBins) + 0.5) * CoarseStepNs;
            return ns / 1000;
        }
    }
    return 0;
}
