// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "readings/readinglog.h"

#include <QWidget>

class ReadingChart;

// A CSV file of readings opened again ("Otwórz CSV..."), in a chart of its own window with
// the chart's own controls. It only shows the file: it reads nothing from the controller and
// sends nothing, and its title says so.
class ReadingFileWindow : public QWidget
{
    Q_OBJECT

public:
    ReadingFileWindow(ReadingLog log, const QString &path, QWidget *parent);

    ReadingChart *chart() const { return m_chart; }
    const ReadingLog &log() const { return m_log; }

private:
    ReadingLog m_log;
    ReadingChart *m_chart = nullptr;
};
