// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "paintafterjumps.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScrollBar>

#include <algorithm>
#include <vector>

// Moves the scroll bar, then times a synchronous repaint, leaving the move itself outside the
// timer. The fixed seed makes runs with the same scroll range visit the same places. With no
// jumps, the figures stay 0.
PaintFigures paintAfterJumps(QAbstractScrollArea *area, int jumps)
{
    QScrollBar *bar = area->verticalScrollBar();
    QRandomGenerator random(99);
    std::vector<double> times;
    for (int i = 0; i < jumps; ++i) {
        bar->setValue(i == 0 ? 0 : random.bounded(bar->maximum() + 1));
        QElapsedTimer timer;
        timer.start();
        area->viewport()->repaint();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    PaintFigures figures;
    if (times.empty())
        return figures;
    // Must be read before sorting loses the order of the jumps.
    figures.firstMs = times.front();
    std::sort(times.begin(), times.end());
    // For an even count this is the upper middle: the third smallest of four.
    figures.medianMs = times[times.size() / 2];
    figures.maxMs = times.back();
    return figures;
}
