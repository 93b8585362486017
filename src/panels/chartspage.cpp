#include "chartspage.h"

#include "gui/errorhandler.h"
#include "gui/handlers.h"
#include "link/savefile.h"
#include "panels/panelcontext.h"
#include "protocol/commands.h"
#include "readings/readinglog.h"

#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFile>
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
constexpr int ReadIntervalMs = 1000;
constexpr qint64 ShortestSpanMs = 5 * 1000;
// Line series of one value per redraw; a value broken by more gaps is drawn as points.
constexpr int MaxLinesPerSeries = 32;

// Shown at first: the supply voltage and the temperatures.
bool shownAtFirst(int series)
{
    const QString label = ReadingLog::label(series);
    return label == QLatin1String("Vin") || label == QLatin1String("PT100") ||
           label == QLatin1String("DTH t") || label.startsWith(QLatin1String("DS"));
}

QColor colourOf(int series)
{
    // Evenly spread hues; neighbours in the table get clearly different colours.
    return QColor::fromHsv((series * 137) % 360, 200, 200);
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

} // namespace

ChartsPage::ChartsPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Charts"));

    m_seriesList = new QListWidget(this);
    m_seriesList->setObjectName(QStringLiteral("ChartSeries"));
    m_seriesList->setFixedWidth(150);
    m_seriesList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int series = 0; series < ReadingLog::SeriesCount; ++series) {
        auto *item = new QListWidgetItem(ReadingLog::label(series), m_seriesList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(shownAtFirst(series) ? Qt::Checked : Qt::Unchecked);
        item->setForeground(colourOf(series));
    }

    m_chart = new QChart;
    m_view = new QChartView(m_chart, this);
    // The list on the left, in the lines' colours, is the legend.
    m_chart->legend()->hide();
    m_timeAxis = new QDateTimeAxis(m_chart);
    m_timeAxis->setFormat(QStringLiteral("HH:mm:ss"));
    m_timeAxis->setTickCount(6);
    // A valid range from the start: the chart lays its axes out once, when first shown, and
    // a time axis that had no range then keeps no room for its labels.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(now - m_span),
                         QDateTime::fromMSecsSinceEpoch(now));
    m_valueAxis = new QValueAxis(m_chart);
    m_valueAxis->setLabelFormat(QStringLiteral("%.6g"));
    m_valueAxis->setTickCount(5);
    // Wide labels from the start, for the same reason: the room kept for them stays.
    m_valueAxis->setRange(-10000.5, 10000.5);
    m_stateAxis = new QValueAxis(m_chart);
    m_stateAxis->setRange(-0.1, 1.1);
    m_stateAxis->setTickCount(2);
    m_stateAxis->setLabelFormat(QStringLiteral("%d"));
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    m_chart->addAxis(m_valueAxis, Qt::AlignLeft);
    m_chart->addAxis(m_stateAxis, Qt::AlignRight);
    m_view->setObjectName(QStringLiteral("ChartView"));
    // No antialiasing: a day of readings draws in a third of the time, and looks the same.
    m_view->setMouseTracking(true);
    m_view->viewport()->installEventFilter(this);

    m_readout = new QLabel(this);
    m_readout->setObjectName(QStringLiteral("ChartReadout"));
    m_readout->setTextFormat(Qt::PlainText);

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
    m_autoRead = new QCheckBox(QStringLiteral("Odczytuj co sekundę"), this);
    m_autoRead->setObjectName(QStringLiteral("ChartAutoRead"));
    m_readState = new QLabel(this);
    m_readState->setObjectName(QStringLiteral("ChartReadState"));
    m_readState->setTextFormat(Qt::PlainText);
    m_readState->setWordWrap(true);
    m_readState->hide();
    auto *csv = new QPushButton(QStringLiteral("Eksport CSV..."), this);
    csv->setObjectName(QStringLiteral("ChartExportCsv"));
    auto *png = new QPushButton(QStringLiteral("Zapisz PNG..."), this);
    png->setObjectName(QStringLiteral("ChartExportPng"));
    m_logToFile = new QPushButton(QStringLiteral("Zapisuj do pliku..."), this);
    m_logToFile->setObjectName(QStringLiteral("ChartLogToFile"));
    m_logToFile->setCheckable(true);

    // Left: what to draw and what to keep; right: the chart and how much of it to show.
    auto *left = new QVBoxLayout;
    left->addWidget(m_seriesList, 1);
    for (QWidget *w : std::initializer_list<QWidget *>{m_autoRead, m_readState, csv, png, m_logToFile})
        left->addWidget(w);
    auto *buttons = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{m_follow, zoomIn, zoomOut, all})
        buttons->addWidget(w);
    buttons->addStretch();
    auto *right = new QVBoxLayout;
    right->addLayout(buttons);
    right->addWidget(m_view, 1);
    right->addWidget(m_readout);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(left);
    layout->addLayout(right, 1);

    m_redrawTimer = new QTimer(this);
    m_redrawTimer->setSingleShot(true);
    m_redrawTimer->setInterval(RedrawDelayMs);
    m_readTimer = new QTimer(this);
    m_readTimer->setObjectName(QStringLiteral("ChartReadTimer"));
    m_readTimer->setInterval(ReadIntervalMs);

    // Wired here, not in attach(): none of these talk to the controller or the window.
    onSignal(m_redrawTimer, &QTimer::timeout, this, [this] { redraw(); });
    onSignal(m_seriesList, &QListWidget::itemChanged, this, [this] { scheduleRedraw(); });
    onSignal(m_follow, &QPushButton::clicked, this, [this] { followClicked(); });
    onSignal(zoomIn, &QPushButton::clicked, this, [this] { zoom(0.5, (m_from + m_to) / 2); });
    onSignal(zoomOut, &QPushButton::clicked, this, [this] { zoom(2.0, (m_from + m_to) / 2); });
    onSignal(all, &QPushButton::clicked, this, [this] { showAll(); });
}

ChartsPage::~ChartsPage() = default;

void ChartsPage::attach(PanelContext *context, const ReadingLog *log)
{
    m_context = context;
    m_log = log;
    onSignal(m_autoRead, &QCheckBox::toggled, this, [this](bool on) { autoReadToggled(on); });
    onSignal(m_readTimer, &QTimer::timeout, this, [this] { refreshTick(); });
    onSignal(findChild<QPushButton *>(QStringLiteral("ChartExportCsv")), &QPushButton::clicked,
             this, [this] { exportCsvClicked(); });
    onSignal(findChild<QPushButton *>(QStringLiteral("ChartExportPng")), &QPushButton::clicked,
             this, [this] { exportPngClicked(); });
    onSignal(m_logToFile, &QPushButton::clicked, this, [this] { logToFileClicked(); });
}

void ChartsPage::readingAdded()
{
    if (m_logFile.isOpen()) {
        // A row that cannot be written whole, or a file that has gone from its path, ends
        // the log with a message; the file keeps every whole row written before.
        QString why;
        if (!m_logFile.append(m_log->csvRow(m_log->size() - 1), &why)) {
            m_logToFile->setChecked(false);
            throw OperationError(
                QStringLiteral("Nie można zapisać odczytu do pliku %1: %2. Zapis do pliku "
                               "został przerwany.")
                    .arg(m_logFile.path(), why));
        }
    }
    scheduleRedraw();
}

void ChartsPage::scheduleRedraw()
{
    if (!m_redrawTimer->isActive())
        m_redrawTimer->start();
}

void ChartsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    redraw();
}

void ChartsPage::redraw()
{
    m_redrawTimer->stop();
    // A hidden page is drawn when it is shown (showEvent): readings arriving all day on
    // another page cost no drawing.
    if (!isVisible())
        return;
    m_chart->removeAllSeries();
    if (!m_log || m_log->isEmpty()) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        m_timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(now - m_span),
                             QDateTime::fromMSecsSinceEpoch(now));
        return;
    }
    if (m_follow->isChecked()) {
        // The newest reading at the right edge; a session shorter than the span starts at
        // the left, so the lines grow across the chart.
        const qint64 newest = m_log->time(m_log->size() - 1) + 1;
        m_from = std::max(newest - m_span, m_log->time(0) - 1000);
        m_to = m_from + m_span;
    }
    m_timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(m_from),
                         QDateTime::fromMSecsSinceEpoch(m_to));
    const int buckets = std::max(1, int(m_chart->plotArea().width()));
    double low = qInf();
    double high = -qInf();
    for (int series = 0; series < ReadingLog::SeriesCount; ++series) {
        if (m_seriesList->item(series)->checkState() != Qt::Checked)
            continue;
        const bool digital = ReadingLog::isDigital(series);
        QAbstractAxis *valueAxis = digital ? m_stateAxis : m_valueAxis;
        // Lone readings between gaps (a sensor that fails every other read) are points of one
        // series, not a line series each: a redraw makes a bounded number of series.
        // Gaps so dense that the lines would be a few pixels each are drawn as points alone.
        QList<QPointF> lone;
        const QList<QList<QPointF>> segments = m_log->segments(series, m_from, m_to, buckets);
        const bool dotted = segments.size() > MaxLinesPerSeries;
        for (const QList<QPointF> &segment : segments) {
            if (!digital) {
                for (const QPointF &point : segment) {
                    low = std::min(low, point.y());
                    high = std::max(high, point.y());
                }
            }
            if (segment.size() == 1 || dotted) {
                lone += segment;
                continue;
            }
            auto *line = new QLineSeries;
            line->setName(ReadingLog::label(series));
            line->setColor(colourOf(series));
            line->replace(digital ? steps(segment) : segment);
            m_chart->addSeries(line);
            line->attachAxis(m_timeAxis);
            line->attachAxis(valueAxis);
        }
        if (!lone.isEmpty()) {
            // A line series with its points shown and no line: Qt Charts paints those points
            // itself, where a scatter series would make a graphics item of every one.
            auto *points = new QLineSeries;
            points->setName(ReadingLog::label(series));
            QPen pen(colourOf(series));
            pen.setStyle(Qt::NoPen);
            points->setPen(pen);
            points->setPointsVisible(true);
            points->setMarkerSize(5);
            points->replace(lone);
            m_chart->addSeries(points);
            points->attachAxis(m_timeAxis);
            points->attachAxis(valueAxis);
        }
    }
    if (low > high) {
        low = 0;
        high = 1;
    }
    const double pad = std::max((high - low) * 0.05, 0.5);
    m_valueAxis->setRange(low - pad, high + pad);
}

void ChartsPage::followClicked()
{
    if (m_follow->isChecked())
        redraw();
}

void ChartsPage::zoom(double factor, qint64 around)
{
    if (m_to <= m_from)
        return;
    m_follow->setChecked(false);
    const qint64 span = std::max<qint64>(ShortestSpanMs, qint64(double(m_to - m_from) * factor));
    const double share = double(around - m_from) / double(m_to - m_from);
    m_from = around - qint64(share * double(span));
    m_to = m_from + span;
    m_span = span;
    redraw();
}

void ChartsPage::showAll()
{
    if (!m_log || m_log->isEmpty())
        return;
    m_follow->setChecked(false);
    m_from = m_log->time(0);
    m_to = std::max(m_log->time(m_log->size() - 1), m_from + ShortestSpanMs) + 1;
    redraw();
}

bool ChartsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            showValuesAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        } else if (event->type() == QEvent::Wheel) {
            const auto *wheel = static_cast<QWheelEvent *>(event);
            const QPointF value = m_chart->mapToValue(wheel->position());
            zoom(wheel->angleDelta().y() > 0 ? 0.8 : 1.25, qint64(value.x()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChartsPage::showValuesAt(const QPoint &viewPosition)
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
        if (m_seriesList->item(series)->checkState() == Qt::Checked)
            parts.append(ReadingLog::label(series) + QStringLiteral(": ") +
                         m_log->text(reading, series));
    m_readout->setText(parts.join(QStringLiteral("   ")));
}

void ChartsPage::autoReadToggled(bool on)
{
    if (!on) {
        m_readTimer->stop();
        showReadState(QString());
        return;
    }
    m_readTimer->start();
    // Ticked with the port closed: one question, here; the ticks themselves never ask.
    if (!m_context->isPortOpen() && !m_context->isAskingToConnect())
        m_context->connectionGuard();
    if (!m_context->isPortOpen())
        showReadState(QStringLiteral("Odczyt czeka: port jest zamknięty. Otwórz port, a "
                                     "odczyty ruszą same."));
}

void ChartsPage::showReadState(const QString &why)
{
    m_readState->setText(why);
    m_readState->setVisible(!why.isEmpty());
}

void ChartsPage::refreshTick()
{
    // Only while this page is shown and no question is waiting, as the Control panel's
    // auto-refresh does on its own page; and only on an open line that nobody else holds,
    // so that a closed port never puts a question on the screen every second.
    if (!m_context->isPortOpen()) {
        showReadState(QStringLiteral("Odczyt czeka: port jest zamknięty. Otwórz port, a "
                                     "odczyty ruszą same."));
        return;
    }
    if (m_context->isLineHeld()) {
        showReadState(QStringLiteral("Odczyt czeka: trwa praca z profilem sterownika."));
        return;
    }
    showReadState(QString());
    if (m_context->activePageIndex() != int(PageIndex::Charts) || m_context->isAskingToConnect())
        return;
    m_context->sendGuarded(Commands::readInputs());
}

void ChartsPage::exportCsvClicked()
{
    const QString path = QFileDialog::getSaveFileName(
        this, QString(), QString(), QStringLiteral("CSV (*.csv);;Wszystkie pliki (*)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!SaveFile::write(m_log->csv(), path, &error))
        throw OperationError(QStringLiteral("Nie można zapisać pliku %1: %2").arg(path, error));
}

void ChartsPage::exportPngClicked()
{
    const QString path = QFileDialog::getSaveFileName(
        this, QString(), QString(), QStringLiteral("PNG (*.png);;Wszystkie pliki (*)"));
    if (path.isEmpty())
        return;
    redraw();
    if (!m_view->grab().save(path, "PNG"))
        throw OperationError(QStringLiteral("Nie można zapisać pliku %1.").arg(path));
}

void ChartsPage::logToFileClicked()
{
    if (!m_logToFile->isChecked()) {
        m_logFile.close();
        return;
    }
    m_logToFile->setChecked(false); // until a file is open
    const QString path = QFileDialog::getSaveFileName(
        this, QString(), QString(), QStringLiteral("CSV (*.csv);;Wszystkie pliki (*)"), nullptr,
        QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return;
    QString why;
    if (!m_logFile.open(path, &why))
        throw OperationError(QStringLiteral("Nie można otworzyć pliku %1: %2").arg(path, why));
    // A new file starts with the header; readings are added to an existing one.
    if (m_logFile.size() == 0 && !m_logFile.append(ReadingLog::csvHeader(), &why))
        throw OperationError(QStringLiteral("Nie można zapisać pliku %1: %2").arg(path, why));
    m_logToFile->setChecked(true);
}
