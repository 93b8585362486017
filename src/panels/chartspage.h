#pragma once

#include "link/appendfile.h"

#include <QWidget>

#include <array>

class PanelContext;
class QChart;
class QChartView;
class QCheckBox;
class QDateTimeAxis;
class QFile;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class QValueAxis;
class ReadingLog;

// The "Wykresy" page: the input readings of the session over time, one line a value, chosen
// in the list on the left (the supply voltage and the temperatures at first). Digital inputs
// and outputs are steps on an axis of their own on the right. A value that is not a number
// leaves a gap. The chart follows the newest readings until the user pauses it or zooms (the
// mouse wheel or the buttons), and shows the values at the pointer under the chart.
//
// The page only reads the window's reading log; the window calls readingAdded() after each
// reading. Its own "Odczytuj co sekundę" asks for a reading every second while the page is
// shown, as the Control panel's auto-refresh does on that page. The log can be exported to
// CSV, the chart to PNG, and each reading written to a CSV file as it arrives.
class ChartsPage : public QWidget
{
    Q_OBJECT

public:
    explicit ChartsPage(QWidget *parent = nullptr);
    ~ChartsPage() override;

    void attach(PanelContext *context, const ReadingLog *log);

    // A reading was added to the log: written to the running log file at once, drawn at the
    // next redraw. A failed write of the log file throws OperationError and ends the logging.
    void readingAdded();

    // The chart as drawn now (tests and the PNG export).
    QChart *chart() const { return m_chart; }
    // Draws now what a pending redraw would draw.
    void redraw();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void followClicked();
    void zoom(double factor, qint64 around);
    void showAll();
    void exportCsvClicked();
    void exportPngClicked();
    void logToFileClicked();
    void refreshTick();
    void autoReadToggled(bool on);
    void showReadState(const QString &why);
    void showValuesAt(const QPoint &viewPosition);
    void scheduleRedraw();

    PanelContext *m_context = nullptr;
    const ReadingLog *m_log = nullptr;
    QListWidget *m_seriesList = nullptr;
    QChartView *m_view = nullptr;
    QChart *m_chart = nullptr;
    QDateTimeAxis *m_timeAxis = nullptr;
    QValueAxis *m_valueAxis = nullptr;
    QValueAxis *m_stateAxis = nullptr;
    QLabel *m_readout = nullptr;
    QPushButton *m_follow = nullptr;
    QCheckBox *m_autoRead = nullptr;
    // Why the reading each second is waiting, when it is.
    QLabel *m_readState = nullptr;
    QPushButton *m_logToFile = nullptr;
    QTimer *m_redrawTimer = nullptr;
    QTimer *m_readTimer = nullptr;
    AppendFile m_logFile; // "Zapisuj do pliku...": one CSV row a reading
    // The time range shown, msecs since the epoch; while following, its end is the newest
    // reading and its length is kept.
    qint64 m_from = 0;
    qint64 m_to = 0;
    qint64 m_span = 10 * 60 * 1000;
};
