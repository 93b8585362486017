// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QAbstractScrollArea;

struct PaintFigures
{
    double firstMs = 0;
    double medianMs = 0;
    double maxMs = 0;
};

// Jumps to random places through the view's scroll bar, the top first, and times one repaint
// of the viewport each (the offscreen platform paints into its backing store synchronously).
PaintFigures paintAfterJumps(QAbstractScrollArea *area, int jumps);
