// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "link/appendfile.h"
#include "readings/readingcsv.h"

#include <QWidget>

class PanelContext;
class QChart;
class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class ReadingChart;
class ReadingLog;

// The "Wykresy" page: the input readings of the session over time in a ReadingChart (one line
// a value, each kind of value on a scale of its own), with what the page adds to it.
//
// The page only reads the window's reading log; the window calls readingAdded() after each
// reading. Its own "Odczytuj co sekundę" asks for a reading every second while the chart is
// on the screen, as the Control panel's auto-refresh does on that page. The log can be
// exported to CSV, and each reading written to a CSV file as it arrives; such a file opens
// again in a chart of its own ("Otwórz CSV..."). "Otwórz w osobnym oknie" moves the chart,
// with its ticks, zoom and following, into a resizable window of its own, and closing that
// window brings it back.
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
    QChart *chart() const;
    ReadingChart *readingChart() const { return m_chart; }
    // Draws now what a pending redraw would draw.
    void redraw();
    // The window the chart is in while it is out of the page; null while it is on the page.
    QWidget *detachedWindow() const { return m_detached; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void exportCsvClicked();
    void logToFileClicked();
    void openCsvClicked();
    ReadingCsv::Result readCsv(const QString &path);
    void detachClicked();
    void bringBack();
    void refreshTick();
    void autoReadToggled(bool on);
    void showReadState(const QString &why);

    PanelContext *m_context = nullptr;
    const ReadingLog *m_log = nullptr;
    ReadingChart *m_chart = nullptr;
    QCheckBox *m_autoRead = nullptr;
    // Why the reading each second is waiting, when it is.
    QLabel *m_readState = nullptr;
    QPushButton *m_logToFile = nullptr;
    QPushButton *m_detach = nullptr;
    // Shown on the page while the chart is in its own window.
    QLabel *m_elsewhere = nullptr;
    QWidget *m_detached = nullptr;
    QTimer *m_readTimer = nullptr;
    AppendFile m_logFile; // "Zapisuj do pliku...": one CSV row a reading
    bool m_readingFile = false; // "Otwórz CSV..." is reading a file
};
