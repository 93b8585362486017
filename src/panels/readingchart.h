// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "readings/readinglog.h"
#include "readings/timewindow.h"
#include "readings/valuekind.h"

#include <QWidget>

#include <array>
#include <vector>

class QBoxLayout;
class QChart;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QListWidget;
class QPushButton;
class QTimer;
class QValueAxis;

// A chart of a reading log over time, with what a person needs to read it: the list of values
// on the left (ticked ones are drawn, in the list's colours), following the newest readings,
// zooming (the buttons or the mouse wheel), the whole log at once, the values at the pointer
// under the chart, and the chart saved as PNG.
//
// Each kind of value (temperatures, the supply voltage, ADC values, analogue inputs, humidity)
// has a scale of its own, shown when one of its values is ticked and fitted to the values in
// view; the digital inputs and outputs are steps on a 0/1 scale. A value that is not a number
// leaves a gap.
//
// It draws only while it is on the screen: dataChanged() asks for one redraw a little later
// (several readings in that time make one redraw), and a chart that is not shown is drawn when
// it is shown. The lines are kept from one redraw to the next and only their points replaced.
class ReadingChart : public QWidget
{
    Q_OBJECT

public:
    explicit ReadingChart(QWidget *parent = nullptr);
    ~ReadingChart() override;

    void setLog(const ReadingLog *log);
    // The log has new readings.
    void dataChanged();
    // Draws now what a pending redraw would draw (nothing while not shown).
    void redraw();
    // From the first reading to the newest, not following.
    void showAll();

    QChart *chart() const { return m_chart; }
    QChartView *view() const { return m_view; }
    // The column under the list of values, for the owner's own controls.
    QBoxLayout *controls() const { return m_controls; }
    // The row of buttons above the chart.
    QBoxLayout *buttons() const { return m_buttons; }
    // How many times it has drawn (for the tests and the benchmark).
    int redrawCount() const { return m_redrawCount; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Drawn
    {
        std::vector<QLineSeries *> lines; // one a segment between gaps
        QLineSeries *points = nullptr;    // lone readings between gaps, as points
    };

    bool isTicked(int series) const;
    void tickFirstValues();
    void scheduleRedraw();
    QLineSeries *newSeries(int series);
    void followClicked();
    // around: the time that keeps its place; -1 for the middle.
    void zoom(double factor, qint64 around);
    void exportPngClicked();
    void showValuesAt(const QPoint &viewPosition);

    const ReadingLog *m_log = nullptr;
    QListWidget *m_seriesList = nullptr;
    QChartView *m_view = nullptr;
    QChart *m_chart = nullptr;
    QDateTimeAxis *m_timeAxis = nullptr;
    std::array<QValueAxis *, ValueKinds::Count> m_axes{};
    QLabel *m_readout = nullptr;
    QPushButton *m_follow = nullptr;
    QBoxLayout *m_controls = nullptr;
    QBoxLayout *m_buttons = nullptr;
    QTimer *m_redrawTimer = nullptr;
    TimeWindow m_window;
    std::array<Drawn, ReadingLog::SeriesCount> m_drawn;
    // The values ticked at first are chosen once there is a reading to choose by, unless the
    // person has ticked or unticked one before.
    bool m_ticksChosen = false;
    bool m_tickingFirstValues = false;
    int m_redrawCount = 0;
};
