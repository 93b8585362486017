// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "readingchart.h"

#include "gui/errorhandler.h"
#include "gui/handlers.h"

#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int RedrawDelayMs = 200;
// Line series of one value per redraw; a value broken by more gaps is drawn as points.
constexpr int MaxLinesPerSeries = 32;

QColor colourOf(int series)
{
    // Evenly spread hues; neighbours in the table get clearly different colours.
    return QColor::fromHsv((series * 137) % 360, 200, 200);
}

// Where each kind's scale stands: the temperatures, looked at first, on the left.
Qt::Alignment sideOf(ValueKind kind)
{
    return kind == ValueKind::Temperature || kind == ValueKind::Adc ? Qt::AlignLeft
                                                                    : Qt::AlignRight;
}

// A digital state holds until the next reading: draw it as steps.
QList<QPointF> steps(const QList<QPointF> &points)
{
    QList<QPointF> result;
    for (const QPointF &point : points) {
        if (!result.isEmpty() && result.last().y() != point.y())
            result.append(QPointF(point.x(), result.last().y()));
        result.append(point);
    }
    return result;
}

void clearSeries(QLineSeries *series)
{
    if (series && series->count() > 0)
        series->clear();
}

} // namespace

ReadingChart::ReadingChart(QWidget *parent) : QWidget(parent)
{
    m_seriesList = new QListWidget(this);
    m_seriesList->setObjectName(QStringLiteral("ChartSeries"));
    m_seriesList->setFixedWidth(150);
    m_seriesList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int series = 0; series < ReadingLog::SeriesCount; ++series) {
        auto *item = new QListWidgetItem(ReadingLog::label(series), m_seriesList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(ValueKinds::of(series) == ValueKind::Temperature ? Qt::Checked
                                                                             : Qt::Unchecked);
        item->setForeground(colourOf(series));
    }

    m_chart = new QChart;
    m_view = new QChartView(m_chart, this);
    m_view->setObjectName(QStringLiteral("ChartView"));
    // The list on the left, in the lines' colours, is the legend.
    m_chart->legend()->hide();
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_timeAxis = new QDateTimeAxis(m_chart);
    m_timeAxis->setFormat(QStringLiteral("HH:mm:ss"));
    m_timeAxis->setTickCount(6);
    // A valid range from the start: the chart lays its axes out once, when first shown, and
    // a time axis that had no range then keeps no room for its labels.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(now - m_window.span()),
                         QDateTime::fromMSecsSinceEpoch(now));
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    QFont titleFont = font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 0.85);
    for (int k = 0; k < ValueKinds::Count; ++k) {
        const auto kind = ValueKind(k);
        auto *axis = new QValueAxis(m_chart);
        axis->setTitleText(ValueKinds::caption(kind));
        axis->setTitleFont(titleFont);
        if (kind == ValueKind::State) {
            axis->setRange(-0.1, 1.1);
            axis->setTickCount(2);
            axis->setLabelFormat(QStringLiteral("%d"));
        } else {
            axis->setLabelFormat(QStringLiteral("%.6g"));
            // Labels at round values (20, 22, 24), not at fifths of the range.
            axis->setTickType(QValueAxis::TicksDynamic);
            axis->setTickAnchor(0);
            axis->setTickInterval(5000);
            // Wide labels from the start, for the same reason: the room kept for them stays.
            axis->setRange(-10000.5, 10000.5);
        }
        axis->setVisible(false);
        m_chart->addAxis(axis, sideOf(kind));
        m_axes[std::size_t(k)] = axis;
    }
    m_view->setMouseTracking(true);
    m_view->viewport()->installEventFilter(this);

    m_readout = new QLabel(this);
    m_readout->setObjectName(QStringLiteral("ChartReadout"));
    m_readout->setTextFormat(Qt::PlainText);
    // Many values ticked make a line wider than any screen: cut at the chart's right edge,
    // never widening the window to hold it (a chart window wider than the screen cannot be
    // made narrower).
    m_readout->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_follow = new QPushButton(QStringLiteral("Śledź najnowsze"), this);
    m_follow->setObjectName(QStringLiteral("ChartFollow"));
    m_follow->setCheckable(true);
    m_follow->setChecked(true);
    auto *zoomIn = new QPushButton(QStringLiteral("Przybliż"), this);
    zoomIn->setObjectName(QStringLiteral("ChartZoomIn"));
    auto *zoomOut = new QPushButton(QStringLiteral("Oddal"), this);
    zoomOut->setObjectName(QStringLiteral("ChartZoomOut"));
    auto *all = new QPushButton(QStringLiteral("Cały zakres"), this);
    all->setObjectName(QStringLiteral("ChartAll"));
    auto *png = new QPushButton(QStringLiteral("Zapisz PNG..."), this);
    png->setObjectName(QStringLiteral("ChartExportPng"));

    // Left: what to draw, and the owner's controls; right: the chart and how much of it to
    // show.
    m_controls = new QVBoxLayout;
    m_controls->addWidget(png);
    auto *left = new QVBoxLayout;
    left->addWidget(m_seriesList, 1);
    left->addLayout(m_controls);
    m_buttons = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{m_follow, zoomIn, zoomOut, all})
        m_buttons->addWidget(w);
    m_buttons->addStretch();
    auto *right = new QVBoxLayout;
    right->addLayout(m_buttons);
    right->addWidget(m_view, 1);
    right->addWidget(m_readout);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(left);
    layout->addLayout(right, 1);

    m_redrawTimer = new QTimer(this);
    m_redrawTimer->setObjectName(QStringLiteral("ChartRedrawTimer"));
    m_redrawTimer->setSingleShot(true);
    m_redrawTimer->setInterval(RedrawDelayMs);

    onSignal(m_redrawTimer, &QTimer::timeout, this, [this] { redraw(); });
    onSignal(m_seriesList, &QListWidget::itemChanged, this, [this] {
        if (!m_tickingFirstValues)
            m_ticksChosen = true;
        scheduleRedraw();
    });
    onSignal(m_follow, &QPushButton::clicked, this, [this] { followClicked(); });
    onSignal(zoomIn, &QPushButton::clicked, this, [this] { zoom(0.5, -1); });
    onSignal(zoomOut, &QPushButton::clicked, this, [this] { zoom(2.0, -1); });
    onSignal(all, &QPushButton::clicked, this, [this] { showAll(); });
    onSignal(png, &QPushButton::clicked, this, [this] { exportPngClicked(); });
}

ReadingChart::~ReadingChart() = default;

void ReadingChart::setLog(const ReadingLog *log)
{
    m_log = log;
    dataChanged();
}

void ReadingChart::dataChanged()
{
    scheduleRedraw();
}

void ReadingChart::scheduleRedraw()
{
    // A chart that is not on the screen is drawn when it is shown (showEvent): readings
    // arriving all day on another page cost no drawing.
    if (isVisible() && !m_redrawTimer->isActive())
        m_redrawTimer->start();
}

void ReadingChart::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    redraw();
}

bool ReadingChart::isTicked(int series) const
{
    return m_seriesList->item(series)->checkState() == Qt::Checked;
}

void ReadingChart::tickFirstValues()
{
    // The temperatures that report numbers; a sensor that is not fitted ("--") is left out.
    // With none of them, the supply voltage.
    std::array<bool, ReadingLog::SeriesCount> reports{};
    bool any = false;
    for (int series = 0; series < ReadingLog::SeriesCount; ++series) {
        if (ValueKinds::of(series) != ValueKind::Temperature)
            continue;
        for (qsizetype reading = 0; reading < m_log->size() && !reports[std::size_t(series)];
             ++reading)
            reports[std::size_t(series)] = !std::isnan(m_log->value(reading, series));
        any = any || reports[std::size_t(series)];
    }
    // Readings with no number at all yet (a controller just started, its sensors not read):
    // nothing to choose by; chosen with the first reading that has one.
    if (!any) {
        bool anyNumber = false;
        for (qsizetype reading = 0; reading < m_log->size() && !anyNumber; ++reading)
            for (int series = 0; series < ReadingLog::SeriesCount && !anyNumber; ++series)
                anyNumber = !std::isnan(m_log->value(reading, series));
        if (!anyNumber)
            return;
    }
    m_tickingFirstValues = true;
    for (int series = 0; series < ReadingLog::SeriesCount; ++series) {
        const bool on =
            any ? reports[std::size_t(series)] : ValueKinds::of(series) == ValueKind::Supply;
        m_seriesList->item(series)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    m_tickingFirstValues = false;
    m_ticksChosen = true;
}

QLineSeries *ReadingChart::newSeries(int series)
{
    auto *line = new QLineSeries;
    line->setName(ReadingLog::label(series));
    m_chart->addSeries(line);
    line->attachAxis(m_timeAxis);
    line->attachAxis(m_axes[std::size_t(ValueKinds::of(series))]);
    return line;
}

void ReadingChart::redraw()
{
    m_redrawTimer->stop();
    if (!isVisible())
        return;
    ++m_redrawCount;
    if (!m_log || m_log->isEmpty()) {
        for (Drawn &drawn : m_drawn) {
            for (QLineSeries *line : drawn.lines)
                clearSeries(line);
            clearSeries(drawn.points);
        }
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        m_timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(now - m_window.span()),
                             QDateTime::fromMSecsSinceEpoch(now));
        return;
    }
    if (!m_ticksChosen)
        tickFirstValues();
    m_window.setFollowing(m_follow->isChecked());
    m_window.update(m_log->time(0), m_log->time(m_log->size() - 1));
    const qint64 from = m_window.from();
    const qint64 to = m_window.to();
    const qint64 span = to - from;
    // Half a day or more: the first and the last label could be the same hour of two days.
    m_timeAxis->setFormat(span >= 12 * 3600 * 1000 ? QStringLiteral("dd.MM HH:mm")
                          : span >= 3600 * 1000    ? QStringLiteral("HH:mm")
                                                   : QStringLiteral("HH:mm:ss"));
    m_timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(from), QDateTime::fromMSecsSinceEpoch(to));
    const int buckets = std::max(1, int(m_chart->plotArea().width()));
    std::array<double, ValueKinds::Count> low;
    std::array<double, ValueKinds::Count> high;
    low.fill(qInf());
    high.fill(-qInf());
    std::array<bool, ValueKinds::Count> shown{};
    for (int series = 0; series < ReadingLog::SeriesCount; ++series) {
        Drawn &drawn = m_drawn[std::size_t(series)];
        std::size_t used = 0;
        QList<QPointF> lone;
        if (isTicked(series)) {
            const auto kind = std::size_t(ValueKinds::of(series));
            shown[kind] = true;
            const bool digital = ValueKinds::of(series) == ValueKind::State;
            // Lone readings between gaps (a sensor that fails every other read) are points of
            // one series, not a line series each: a redraw keeps a bounded number of series.
            // Gaps so dense that the lines would be a few pixels each are drawn as points
            // alone.
            const QList<QList<QPointF>> segments = m_log->segments(series, from, to, buckets);
            const bool dotted = segments.size() > MaxLinesPerSeries;
            for (const QList<QPointF> &segment : segments) {
                for (const QPointF &point : segment) {
                    low[kind] = std::min(low[kind], point.y());
                    high[kind] = std::max(high[kind], point.y());
                }
                if (segment.size() == 1 || dotted) {
                    lone += segment;
                    continue;
                }
                if (used == drawn.lines.size()) {
                    QLineSeries *line = newSeries(series);
                    line->setColor(colourOf(series));
                    drawn.lines.push_back(line);
                }
                drawn.lines[used++]->replace(digital ? steps(segment) : segment);
            }
        }
        for (std::size_t i = used; i < drawn.lines.size(); ++i)
            clearSeries(drawn.lines[i]);
        if (!lone.isEmpty() && !drawn.points) {
            // A line series with its points shown and no line: Qt Charts paints those points
            // itself, where a scatter series would make a graphics item of every one.
            drawn.points = newSeries(series);
            QPen pen(colourOf(series));
            pen.setStyle(Qt::NoPen);
            drawn.points->setPen(pen);
            drawn.points->setPointsVisible(true);
            drawn.points->setMarkerSize(5);
        }
        if (!lone.isEmpty())
            drawn.points->replace(lone);
        else
            clearSeries(drawn.points);
    }
    // A label every 30 pixels at most.
    const int maxIntervals = std::max(2, int(m_chart->plotArea().height() / 30));
    // Grid lines of the first scale shown only: two grids of different steps would be a mesh.
    bool gridDrawn = false;
    for (int k = 0; k < ValueKinds::Count; ++k) {
        QValueAxis *axis = m_axes[std::size_t(k)];
        axis->setVisible(shown[std::size_t(k)]);
        axis->setGridLineVisible(shown[std::size_t(k)] && !gridDrawn);
        gridDrawn = gridDrawn || shown[std::size_t(k)];
        if (ValueKind(k) == ValueKind::State || !shown[std::size_t(k)])
            continue;
        const auto [bottom, top] = ValueKinds::scale(low[std::size_t(k)], high[std::size_t(k)]);
        axis->setRange(bottom, top);
        axis->setTickInterval(ValueKinds::tickInterval(bottom, top, maxIntervals));
    }
}

void ReadingChart::followClicked()
{
    if (m_follow->isChecked())
        redraw();
}

void ReadingChart::zoom(double factor, qint64 around)
{
    // From what is shown now, even when readings have come since the last redraw.
    if (m_log && !m_log->isEmpty()) {
        m_window.setFollowing(m_follow->isChecked());
        m_window.update(m_log->time(0), m_log->time(m_log->size() - 1));
    }
    m_window.zoom(factor, around < 0 ? (m_window.from() + m_window.to()) / 2 : around);
    m_follow->setChecked(m_window.isFollowing());
    redraw();
}

void ReadingChart::showAll()
{
    if (!m_log || m_log->isEmpty())
        return;
    m_follow->setChecked(false);
    m_window.showAll(m_log->time(0), m_log->time(m_log->size() - 1));
    redraw();
}

bool ReadingChart::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            showValuesAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        } else if (event->type() == QEvent::Wheel) {
            const auto *wheel = static_cast<QWheelEvent *>(event);
            // A wheel turned sideways (a touchpad swiped left or right) zooms neither way.
            if (wheel->angleDelta().y() == 0)
                return true;
            const QPointF value = m_chart->mapToValue(wheel->position());
            zoom(wheel->angleDelta().y() > 0 ? 0.8 : 1.25, qint64(value.x()));
            return true;
        } else if (event->type() == QEvent::Resize) {
            // A wider plot has room for more points.
            scheduleRedraw();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ReadingChart::showValuesAt(const QPoint &viewPosition)
{
    if (!m_log || m_log->isEmpty())
        return;
    const auto at = qint64(m_chart->mapToValue(viewPosition).x());
    qsizetype reading = std::min(m_log->lowerBound(at), m_log->size() - 1);
    if (reading > 0 && at - m_log->time(reading - 1) < m_log->time(reading) - at)
        --reading;
    QStringList parts{
        QDateTime::fromMSecsSinceEpoch(m_log->time(reading)).toString(QStringLiteral("HH:mm:ss"))};
    for (int series = 0; series < ReadingLog::SeriesCount; ++series)
        if (isTicked(series))
            parts.append(ReadingLog::label(series) + QStringLiteral(": ") +
                         m_log->text(reading, series));
    m_readout->setText(parts.join(QStringLiteral("   ")));
}

void ReadingChart::exportPngClicked()
{
    const QString path = QFileDialog::getSaveFileName(
        this, QString(), QString(), QStringLiteral("PNG (*.png);;Wszystkie pliki (*)"));
    if (path.isEmpty())
        return;
    redraw();
    if (!m_view->grab().save(path, "PNG"))
        throw OperationError(QStringLiteral("Nie można zapisać pliku %1.").arg(path));
}
