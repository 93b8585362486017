// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/tformprogram.h"
#include "modalanswerer.h"
#include "panels/chartspage.h"
#include "panels/readingchart.h"
#include "panels/readingfilewindow.h"
#include "person.h"
#include "pseudoterminal.h"
#include "readings/readinglog.h"
#include "windowonline.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <QXYSeries>

#include <sys/stat.h>

// The "Wykresy" page in the real window: input readings that arrive over a pseudo-terminal
// become points of the chart, gaps stay gaps, the page changes nothing of the page requests,
// and the log goes to CSV exactly.
class TestChartsPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readingsBecomePoints();
    void gapsDoNotShiftOtherSeries();
    void pointerShowsTheValuesAtItsTime();
    void selectingThePageSendsNothing();
    void readsEverySecondOnlyWhileShown();
    void hiddenPageIsNotRedrawn();
    void closedPortAsksOnceThenWaits();
    void csvExportAndRunningLog();
    void shortSessionFillsTheWidth();
    void longSessionScrolls();
    void temperaturesAndSupplyAreBothReadable();
    void detachAndReturn();
    void everyValueTickedFitsTheScreen();
    void openCsv_data();
    void openCsv();
    void runningLogWhoseFolderWasRemovedStops();
    void pipesAreNoFiles();
    void runningLogAddsOnlyToALogOfReadings();
    void bigFileIsReadBesideTheWindow();
    void sidewaysWheelDoesNotZoom();
    void firstTicksWaitForNumbers();
    void closingTheWindowEndsTheProgram();

private:
    template <typename T = QWidget> T *child(const char *name) const
    {
        return m_desk->child<T>(name);
    }
    void receiveReading(const QList<QByteArray> &items);
    // Ticks or unticks a value in the list: a click on it, then Space.
    void tick(const QString &label);
    // Points of the value's line(s), in order, gaps between segments marked by a NaN point.
    QList<QPointF> drawn(const QString &label) const;
    void expectOnTheLine(const QByteArray &expected) { m_desk->expectOnTheLine(expected); }
    QByteArray &wire() { return m_desk->line(); } // what the tool wrote

    std::unique_ptr<WindowOnLine> m_desk;
    // Short names for what the desk holds.
    PseudoTerminal *m_pty = nullptr;
    TFormProgram *m_window = nullptr;
    ModalAnswerer *m_modal = nullptr;
};

namespace {

QList<QByteArray> items(int count, const QByteArray &prefix = "")
{
    QList<QByteArray> result;
    for (int i = 0; i < count; ++i)
        result << prefix + QByteArray::number(100 + i);
    return result;
}

} // namespace

void TestChartsPage::init()
{
    m_desk = std::make_unique<WindowOnLine>();
    QVERIFY(m_desk->start());
    m_pty = &m_desk->pty();
    m_window = &m_desk->window();
    m_modal = &m_desk->modal();
    Person::click(child("OpenComBtn"));
    QVERIFY(m_window->link().isOpen());
}

void TestChartsPage::cleanup()
{
    QCOMPARE(m_modal->unexpected(), 0);
    QVERIFY2(m_modal->allUsed(), "an expected dialog never came");
    m_desk.reset();
}

void TestChartsPage::receiveReading(const QList<QByteArray> &values)
{
    const qsizetype before = m_window->readings().size();
    m_pty->write("!" + values.join('\x1e') + "@@@@\r\n");
    QTRY_COMPARE(m_window->readings().size(), before + 1);
}

QList<QPointF> TestChartsPage::drawn(const QString &label) const
{
    // Drawn only where a person sees it: the page is shown first.
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Charts));
    auto *page = child<ChartsPage>("Charts");
    page->redraw();
    QList<QPointF> points;
    for (QAbstractSeries *series : page->chart()->series()) {
        auto *line = qobject_cast<QXYSeries *>(series);
        if (!line || line->name() != label || line->count() == 0)
            continue;
        if (!points.isEmpty())
            points.append(QPointF(qQNaN(), qQNaN()));
        points += line->points();
    }
    return points;
}

void TestChartsPage::readingsBecomePoints()
{
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Charts));
    QList<QByteArray> first = items(29);
    first[13] = "--"; // DS2 is not fitted
    receiveReading(first);
    QList<QByteArray> second = items(29, "2");
    second[13] = "--";
    receiveReading(second);
    QCOMPARE(m_window->readings().text(1, 6), "2106");
    const QList<QPointF> pt100 = drawn("PT100");
    QCOMPARE(pt100.size(), 2);
    QCOMPARE(pt100[0].y(), 106.0);
    QCOMPARE(pt100[1].y(), 2106.0);
    QCOMPARE(pt100[0].x(), double(m_window->readings().time(0)));
    // Ticked at first: the temperatures that report numbers; not DS2, which has none, nor the
    // supply voltage or the ADC values.
    QVERIFY(!drawn("DS8").isEmpty());
    auto *list = child<QListWidget>("ChartSeries");
    QCOMPARE(list->item(13)->checkState(), Qt::Unchecked);
    QVERIFY(drawn("Vin").isEmpty());
    QVERIFY(drawn("Vin (ADC)").isEmpty());
    // A value ticked in the list is drawn too.
    tick("Vin (ADC)");
    QCOMPARE(list->item(0)->checkState(), Qt::Checked);
    QCOMPARE(drawn("Vin (ADC)").size(), 2);
}

void TestChartsPage::tick(const QString &label)
{
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Charts));
    auto *list = child<QListWidget>("ChartSeries");
    const QList<QListWidgetItem *> found = list->findItems(label, Qt::MatchExactly);
    QVERIFY(found.size() == 1);
    const Qt::CheckState before = found[0]->checkState();
    Person::clickItem(list, list->indexFromItem(found[0]));
    Person::key(Qt::Key_Space);
    QVERIFY(found[0]->checkState() != before);
}

void TestChartsPage::gapsDoNotShiftOtherSeries()
{
    QList<QByteArray> withGap = items(29);
    withGap[5] = "--";
    receiveReading(items(29));
    receiveReading(withGap);
    receiveReading(items(29, "3"));
    receiveReading(items(7)); // a short reading: Vin and PT100 only, the rest are gaps
    tick("Vin");
    const ReadingLog &log = m_window->readings();
    QVERIFY(qIsNaN(log.value(1, 5)));
    QCOMPARE(log.value(1, 6), 106.0f); // PT100 of the same reading keeps its place
    QCOMPARE(log.value(3, 6), 106.0f);
    QVERIFY(qIsNaN(log.value(3, 12))); // DS1 of the short reading: a gap, not a zero
    QCOMPARE(log.value(2, 12), 3112.0f);
    // Drawn: these came within a second, one pixel of the chart, where a gap is too narrow
    // to show (ReadingLog's own test breaks lines at gaps a pixel wide); Vin's numbers are
    // its own, never a zero for the gap.
    const QList<QPointF> vin = drawn("Vin");
    QVERIFY(std::any_of(vin.begin(), vin.end(), [](QPointF p) { return p.y() == 3105.0; }));
    QVERIFY(!vin.isEmpty());
    QVERIFY(std::none_of(vin.begin(), vin.end(), [](QPointF p) { return p.y() == 0.0; }));
    const QList<QPointF> pt100 = drawn("PT100");
    QVERIFY(!pt100.isEmpty());
    QVERIFY(std::none_of(pt100.begin(), pt100.end(), [](QPointF p) { return qIsNaN(p.y()); }));
    for (const QPointF &p : drawn("DS1"))
        QVERIFY2(p.y() != 0.0, "a missing value is never drawn as zero");
}

// Resting the pointer on the chart shows the time and the values of the ticked series of the
// reading nearest to it, as the controller sent them.
void TestChartsPage::pointerShowsTheValuesAtItsTime()
{
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Charts));
    QList<QByteArray> first = items(29);
    first[6] = "21.50";
    receiveReading(first);
    tick("Vin");
    auto *page = child<ChartsPage>("Charts");
    page->redraw();
    auto *view = child<QChartView>("ChartView");
    const QRectF plot = page->chart()->plotArea();
    const QPoint inside = view->mapFromScene(page->chart()->mapToScene(plot.topLeft())) +
                          QPoint(int(plot.width()) / 10, int(plot.height()) / 2);
    QTest::mouseMove(m_window->windowHandle(), view->viewport()->mapTo(m_window, inside));
    const QString readout = child<QLabel>("ChartReadout")->text();
    QVERIFY2(readout.contains("Vin: 105") && readout.contains("PT100: 21.50") &&
                 readout.contains("DS1: 112"),
             qPrintable(readout));
    QVERIFY2(!readout.contains("Vin (ADC)"), qPrintable(readout)); // not ticked
}

void TestChartsPage::selectingThePageSendsNothing()
{
    auto *pages = child<QTabWidget>("PageControl");
    QCOMPARE(pages->tabText(int(PageIndex::Charts)), "Wykresy");
    Person::clickTab(pages, int(PageIndex::Charts));
    QCOMPARE(pages->currentIndex(), 7);
    expectOnTheLine(QByteArray());
    // The controller's pages still ask for what they ask for.
    wire().clear();
    Person::clickTab(pages, int(PageIndex::ControlPanel));
    QTRY_COMPARE(wire(), QByteArray("setread\r\ninpread\r\n"));
}

void TestChartsPage::readsEverySecondOnlyWhileShown()
{
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Charts));
    Person::click(child("ChartAutoRead"));
    QTRY_COMPARE_WITH_TIMEOUT(wire(), QByteArray("inpread\r\ninpread\r\n"), 5000);
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Console));
    wire().clear();
    // Ticks on another page send nothing: the timer runs on, so wait for two of them.
    auto *timer =
        child<ChartsPage>("Charts")->findChild<QTimer *>(QStringLiteral("ChartReadTimer"));
    QVERIFY(timer && timer->isActive());
    QSignalSpy ticks(timer, &QTimer::timeout);
    QTRY_COMPARE_WITH_TIMEOUT(ticks.size(), 2, 5000);
    expectOnTheLine(QByteArray());
}

void TestChartsPage::hiddenPageIsNotRedrawn()
{
    // Readings that come while another page is shown cost no drawing.
    receiveReading(items(29));
    receiveReading(items(29, "2"));
    auto *page = child<ChartsPage>("Charts");
    page->redraw();
    QVERIFY(page->chart()->series().isEmpty());
    QCOMPARE(page->readingChart()->redrawCount(), 0);
    // Shown, it is drawn at once.
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Charts));
    QTRY_VERIFY(!page->chart()->series().isEmpty());

    // Shown, a burst of readings costs one redraw at most for each, and the lines are the
    // same series with new points, not new series.
    auto *pending = page->findChild<QTimer *>(QStringLiteral("ChartRedrawTimer"));
    QVERIFY(pending);
    QTRY_VERIFY(!pending->isActive()); // the redraw that the first showing's resize asked for
    const QList<QAbstractSeries *> lines = page->chart()->series();
    const int before = page->readingChart()->redrawCount();
    for (int i = 0; i < 5; ++i)
        receiveReading(items(29, QByteArray::number(3 + i)));
    QTRY_VERIFY(page->readingChart()->redrawCount() > before && !pending->isActive());
    QVERIFY(page->readingChart()->redrawCount() - before <= 5);
    QCOMPARE(page->chart()->series(), lines);
    QCOMPARE(drawn("PT100").last().y(), 7106.0);

    // Hidden again, readings cost nothing until it is shown.
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Console));
    const int hidden = page->readingChart()->redrawCount();
    receiveReading(items(29, "9"));
    QVERIFY(!pending->isActive());
    QCOMPARE(page->readingChart()->redrawCount(), hidden);
}

void TestChartsPage::closedPortAsksOnceThenWaits()
{
    Person::click(child("OpenComBtn")); // closed again
    QVERIFY(!m_window->link().isOpen());
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Charts));
    // Ticked with the port closed: one question, declined.
    m_modal->expect(ModalAnswerer::button(QMessageBox::No));
    Person::click(child("ChartAutoRead"));
    QTRY_VERIFY(m_modal->allUsed());
    auto *state = child<QLabel>("ChartReadState");
    QVERIFY(state->isVisible());
    QVERIFY2(state->text().contains("port jest zamknięty"), qPrintable(state->text()));
    // The ticks that follow wait without asking: an unexpected question fails in cleanup().
    auto *timer =
        child<ChartsPage>("Charts")->findChild<QTimer *>(QStringLiteral("ChartReadTimer"));
    QSignalSpy ticks(timer, &QTimer::timeout);
    QTRY_COMPARE_WITH_TIMEOUT(ticks.size(), 3, 6000);
    QCOMPARE(m_modal->seen().size(), 1);
    QVERIFY(wire().isEmpty());
    // Opened by hand, the readings start by themselves.
    Person::click(child("OpenComBtn"));
    QTRY_COMPARE_WITH_TIMEOUT(wire(), QByteArray("inpread\r\n"), 5000);
    QVERIFY(!state->isVisible());
}

void TestChartsPage::csvExportAndRunningLog()
{
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Charts));
    QTemporaryDir dir;
    const QString running = dir.filePath("running.csv");
    m_modal->expect(ModalAnswerer::saveAs(running));
    Person::click(child("ChartLogToFile"));
    QVERIFY(child<QPushButton>("ChartLogToFile")->isChecked());
    receiveReading(items(29));
    QList<QByteArray> odd = items(29);
    odd[0] = "a,\"b\"";
    receiveReading(odd);

    const QString exported = dir.filePath("export.csv");
    m_modal->expect(ModalAnswerer::saveAs(exported));
    Person::click(child("ChartExportCsv"));
    QFile file(exported);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray csv = file.readAll();
    const ReadingLog &log = m_window->readings();
    QCOMPARE(csv, ReadingLog::csvHeader() + log.csvRow(0) + log.csvRow(1));
    QVERIFY(log.csvRow(1).contains(",\"a,\"\"b\"\"\",101,"));
    // The running log holds the same, written as the readings came.
    QFile runningFile(running);
    QVERIFY(runningFile.open(QIODevice::ReadOnly));
    QCOMPARE(runningFile.readAll(), csv);
}

void TestChartsPage::runningLogWhoseFolderWasRemovedStops()
{
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Charts));
    QTemporaryDir dir;
    const QString folder = dir.filePath("noc");
    QVERIFY(QDir().mkpath(folder));
    const QString running = folder + "/szafa.csv";
    m_modal->expect(ModalAnswerer::saveAs(running));
    Person::click(child("ChartLogToFile"));
    receiveReading(items(29));
    QVERIFY(QDir(folder).removeRecursively());

    // The next reading finds the file gone: one message naming it, and the log is off.
    auto *page = child<ChartsPage>("Charts");
    auto *pending = page->findChild<QTimer *>(QStringLiteral("ChartRedrawTimer"));
    QTRY_VERIFY(!pending->isActive());
    const int redraws = page->readingChart()->redrawCount();
    m_modal->expect(ModalAnswerer::button(QMessageBox::Ok));
    receiveReading(items(29, "2"));
    QTRY_VERIFY(m_modal->allUsed());
    // The reading whose row could not be written is drawn all the same.
    QTRY_VERIFY(page->readingChart()->redrawCount() > redraws);
    bool drawnPt100 = false;
    for (QAbstractSeries *series : page->chart()->series()) {
        auto *line = qobject_cast<QXYSeries *>(series);
        drawnPt100 = drawnPt100 || (line && line->name() == "PT100" && line->count() == 2);
    }
    QVERIFY(drawnPt100);
    const QString message = m_modal->seen().last();
    QVERIFY2(message.contains(running) && message.contains("usunięty albo przeniesiony"),
             qPrintable(message));
    QVERIFY(!child<QPushButton>("ChartLogToFile")->isChecked());
    QVERIFY(!QFile::exists(running));
    // Readings go on into the chart, and nothing more is asked.
    receiveReading(items(29, "3"));
    QCOMPARE(m_window->readings().size(), 3);
}

namespace {

// Where a series' points are drawn, in the chart's coordinates.
QList<QPointF> positions(QChart *chart, QXYSeries *series)
{
    QList<QPointF> result;
    for (const QPointF &point : series->points())
        result.append(chart->mapToPosition(point, series));
    return result;
}

// The drawn series of a value, the first one with points.
QXYSeries *drawnSeries(QChart *chart, const QString &label)
{
    for (QAbstractSeries *series : chart->series()) {
        auto *line = qobject_cast<QXYSeries *>(series);
        if (line && line->name() == label && line->count() > 0)
            return line;
    }
    return nullptr;
}

ReadingLog minutesOfReadings(int minutes)
{
    ReadingLog log;
    const qint64 start = 1'700'000'000'000;
    for (int s = 0; s < minutes * 60; ++s) {
        InputReading::Outcome reading;
        for (int i = 0; i < ReadingLog::SeriesCount; ++i)
            reading.cellTexts[std::size_t(i)] = QString::number(20 + (s + i) % 7);
        log.append(start + qint64(s) * 1000, reading);
    }
    return log;
}

} // namespace

// A session shorter than the chart's ten minutes runs from its first reading at the left
// edge to its newest at the right edge (the axis a minute long at least), not squeezed into
// the first few pixels of a ten-minute axis.
void TestChartsPage::shortSessionFillsTheWidth()
{
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Charts));
    receiveReading(items(29));
    receiveReading(items(29, "2"));
    auto *page = child<ChartsPage>("Charts");
    page->redraw();
    QXYSeries *pt100 = drawnSeries(page->chart(), "PT100");
    QVERIFY(pt100);
    const QRectF plot = page->chart()->plotArea();
    QVERIFY(qAbs(positions(page->chart(), pt100).first().x() - plot.left()) < 2);

    // Five minutes of readings fill the width from edge to edge.
    const ReadingLog log = minutesOfReadings(5);
    ReadingChart chart;
    chart.resize(800, 400);
    chart.setLog(&log);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    chart.redraw();
    const QRectF area = chart.chart()->plotArea();
    const QList<QPointF> drawn = positions(chart.chart(), drawnSeries(chart.chart(), "DS1"));
    QVERIFY2(qAbs(drawn.first().x() - area.left()) < 2,
             qPrintable(QString::number(drawn.first().x())));
    QVERIFY2(qAbs(drawn.last().x() - area.right()) < 2,
             qPrintable(QString::number(drawn.last().x())));
}

// Longer than the span, the newest ten minutes are shown, the newest reading at the right.
void TestChartsPage::longSessionScrolls()
{
    const ReadingLog log = minutesOfReadings(15);
    ReadingChart chart;
    chart.resize(800, 400);
    chart.setLog(&log);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    chart.redraw();
    const QRectF area = chart.chart()->plotArea();
    QXYSeries *ds1 = drawnSeries(chart.chart(), "DS1");
    const QList<QPointF> drawn = positions(chart.chart(), ds1);
    QVERIFY(qAbs(drawn.last().x() - area.right()) < 2);
    QCOMPARE(ds1->points().last().x(), double(log.time(log.size() - 1)));
    const double firstShown = ds1->points().first().x();
    QVERIFY(qAbs(firstShown - double(log.time(log.size() - 1) - 10 * 60 * 1000)) <= 1000);
}

// The temperatures (about 20) and the supply voltage (about 1,200) ticked together: each on a
// scale of its own, each line spans most of the plot's height; a digital input stays steps.
void TestChartsPage::temperaturesAndSupplyAreBothReadable()
{
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Charts));
    for (int i = 0; i < 6; ++i) {
        QList<QByteArray> reading = items(29);
        reading[5] = QByteArray::number(1190 + i * 8); // Vin
        for (int t : {6, 10, 12, 13, 14, 15, 16, 17, 18, 19})
            reading[t] = QByteArray::number(20.0 + i * 1.2 + t * 0.01, 'f', 2);
        reading[11] = QByteArray::number(40 + i); // DTH w
        reading[20] = i % 2 ? "1" : "0";          // INP1D
        receiveReading(reading);
    }
    tick("Vin");
    tick("INP1D");
    auto *page = child<ChartsPage>("Charts");
    page->redraw();
    QChart *chart = page->chart();
    const double height = chart->plotArea().height();
    for (const char *label : {"Vin", "PT100", "DTH t", "DS1", "DS8"}) {
        QXYSeries *series = drawnSeries(chart, label);
        QVERIFY2(series, label);
        double top = qInf(), bottom = -qInf();
        for (const QPointF &at : positions(chart, series)) {
            QVERIFY2(chart->plotArea().adjusted(0, -1, 0, 1).contains(at), label);
            top = std::min(top, at.y());
            bottom = std::max(bottom, at.y());
        }
        QVERIFY2(
            (bottom - top) / height > 0.6,
            qPrintable(
                QStringLiteral("%1 spans %2 of %3 px").arg(label).arg(bottom - top).arg(height)));
    }
    // A scale for each kind that is ticked, and none for the others.
    QStringList scales;
    for (QAbstractAxis *axis : chart->axes(Qt::Vertical))
        if (axis->isVisible())
            scales << axis->titleText();
    scales.sort();
    QCOMPARE(scales, QStringList({"Stan", "Temperatura", "Vin"}));
    // The input's steps: every change of state is a vertical edge.
    const QList<QPointF> inp = drawn("INP1D");
    QVERIFY(inp.size() >= 3);
    for (qsizetype i = 1; i < inp.size(); ++i)
        QVERIFY(inp[i].x() == inp[i - 1].x() || inp[i].y() == inp[i - 1].y());
}

// "Otwórz w osobnym oknie" moves the same chart into a resizable window, with what is ticked,
// the zoom and the following; it goes on drawing the readings; closing it brings it back.
void TestChartsPage::detachAndReturn()
{
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Charts));
    receiveReading(items(29));
    tick("DS1"); // off
    Person::click(child("ChartZoomOut"));
    auto *follow = child<QPushButton>("ChartFollow");
    QVERIFY(!follow->isChecked());
    auto *page = child<ChartsPage>("Charts");
    auto *time = qobject_cast<QDateTimeAxis *>(page->chart()->axes(Qt::Horizontal).first());
    const QDateTime from = time->min(), to = time->max();
    const QSize mainSize = m_window->size();

    Person::click(child("ChartDetach"));
    QWidget *window = page->detachedWindow();
    QVERIFY(window && window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *view = child<QChartView>("ChartView");
    QCOMPARE(view->window(), window);
    QVERIFY(window->minimumSize() != window->maximumSize()); // resizable
    QVERIFY(child("ChartElsewhere")->isVisible());
    QCOMPARE(m_window->size(), mainSize);
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
    QVERIFY(!follow->isChecked());
    QCOMPARE(time->min(), from);
    QCOMPARE(time->max(), to);

    // A bigger window, the same chart, and a new reading drawn in it while the main window
    // shows another page.
    window->resize(1200, 800);
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Console));
    receiveReading(items(29, "5"));
    QTRY_COMPARE(drawn("PT100").value(1).y(), 5106.0);
    QVERIFY(drawn("DS1").isEmpty());
    QVERIFY(page->chart()->plotArea().width() > 900);

    // Closed as its title bar's close button closes it: the chart is back on the page, as
    // it was.
    window->windowHandle()->close();
    QTRY_VERIFY(!page->detachedWindow());
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Charts));
    QCOMPARE(view->window(), m_window);
    QVERIFY(view->isVisible());
    QVERIFY(!child("ChartElsewhere")->isVisible());
    QVERIFY(child("ChartDetach")->isVisible());
    QVERIFY(!follow->isChecked());
    QCOMPARE(child<QListWidget>("ChartSeries")->item(12)->checkState(), Qt::Unchecked);
    QCOMPARE(drawn("PT100").value(1).y(), 5106.0);
}

// Every value ticked and the pointer on the chart: the values under it make a line two
// thousand pixels wide, which is cut at the chart's edge; the chart's own window still opens
// at its size and can be made as small as before, not wider than a laptop's screen.
void TestChartsPage::everyValueTickedFitsTheScreen()
{
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Charts));
    receiveReading(items(29, "-12345."));
    auto *list = child<QListWidget>("ChartSeries");
    for (int i = 0; i < ReadingLog::SeriesCount; ++i)
        if (list->item(i)->checkState() != Qt::Checked)
            tick(list->item(i)->text());
    auto *page = child<ChartsPage>("Charts");
    page->redraw();
    auto *view = child<QChartView>("ChartView");
    QTest::mouseMove(m_window->windowHandle(),
                     view->viewport()->mapTo(m_window, view->viewport()->rect().center()));
    auto *readout = child<QLabel>("ChartReadout");
    QVERIFY2(readout->text().contains("OUT4: -12345.128"), qPrintable(readout->text()));
    QVERIFY(readout->width() <= view->width());

    Person::click(child("ChartDetach"));
    QWidget *window = page->detachedWindow();
    QVERIFY(window && QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->width(), 1000);
    QTest::mouseMove(window->windowHandle(),
                     view->viewport()->mapTo(window, view->viewport()->rect().center()));
    QVERIFY2(window->minimumSizeHint().width() < 800,
             qPrintable(QString::number(window->minimumSizeHint().width())));
    QCOMPARE(window->width(), 1000);
    window->close();
}

void TestChartsPage::openCsv_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("deletedAfterTheDialog");
    QTest::addColumn<int>("shown"); // readings in the file's chart; -1: no chart
    QTest::addColumn<QStringList>("message");

    ReadingLog log;
    InputReading::Outcome reading;
    for (int i = 0; i < ReadingLog::SeriesCount; ++i)
        reading.cellTexts[std::size_t(i)] = QString::number(20 + i);
    reading.cellTexts[0] = QStringLiteral("a,\"b\"\nc"); // quoted, with a line break
    for (int s = 0; s < 3; ++s)
        log.append(1'700'000'000'000 + s * 1000, reading);
    const QByteArray header = ReadingLog::csvHeader();
    const QByteArray good = log.csv();
    const QByteArray row = log.csvRow(0); // two lines: the quoted text holds a line break

    QTest::newRow("good") << good << false << 3 << QStringList();
    QTest::newRow("broken rows: the first bad one is named, the good ones shown")
        << header + row + "to nie jest odczyt\r\n" + row + "1,2,3\r\n"
        << false << 2 << QStringList({"wiersz 4", "2 wierszy", "pozostałe odczyty: 2"});
    QTest::newRow("a time that is not one")
        << header + "2026-13-45T99:00:00.000+01:00" + row.mid(29) << false << -1
        << QStringList({"wiersz 2", "nie jest czasem"});
    QTest::newRow("a line too long to be a reading")
        << header + QByteArray(1024 * 1024, 'x') + "\r\n" + row << false << 1
        << QStringList({"wiersz 2", "za długi"});
    QTest::newRow("foreign CSV") << QByteArray("Data,Temperatura\r\n2026-12-18,21.5\r\n") << false
                                 << -1 << QStringList({"wiersz 1", "nagłówkiem"});
    QTest::newRow("empty") << QByteArray() << false << -1 << QStringList({"pusty"});
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18) << false
                            << -1 << QStringList({"wiersz 1"});
    QTest::newRow("header alone") << header << false << -1 << QStringList({"żadnego odczytu"});
    QTest::newRow("deleted after the dialog")
        << good << true << -1 << QStringList({"Nie można otworzyć pliku"});
}

// "Otwórz CSV..." reads back a file the page wrote and shows it in a chart of its own that
// reads and sends nothing; anything else gets a message naming the first bad line.
void TestChartsPage::openCsv()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, deletedAfterTheDialog);
    QFETCH(int, shown);
    QFETCH(QStringList, message);
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Charts));
    QTemporaryDir dir;
    const QString path = dir.filePath("szafa.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    wire().clear();

    if (deletedAfterTheDialog)
        m_modal->expect([path](QWidget *dialog) {
            ModalAnswerer::saveAs(path)(dialog);
            QFile::remove(path);
        });
    else
        m_modal->expect(ModalAnswerer::saveAs(path));
    if (!message.isEmpty())
        m_modal->expect(ModalAnswerer::button(QMessageBox::Ok));
    Person::click(child("ChartOpenCsv"));
    QTRY_VERIFY(m_modal->allUsed());
    const QString seen = message.isEmpty() ? QString() : m_modal->seen().last();
    for (const QString &part : message)
        QVERIFY2(seen.contains(part), qPrintable(seen));

    const auto windows = m_window->findChildren<ReadingFileWindow *>();
    if (shown < 0) {
        QVERIFY(windows.isEmpty());
        return;
    }
    QCOMPARE(windows.size(), 1);
    ReadingFileWindow *window = windows.first();
    QVERIFY(window->isVisible());
    QVERIFY2(window->windowTitle().contains("z pliku szafa.csv"),
             qPrintable(window->windowTitle()));
    QCOMPARE(window->log().size(), qsizetype(shown));
    // Its own chart and controls, and nothing that reads or sends.
    QVERIFY(window->findChild<QListWidget *>("ChartSeries"));
    QVERIFY(window->findChild<QPushButton *>("ChartAll"));
    QVERIFY(!window->findChild<QWidget *>("ChartAutoRead"));
    QVERIFY(!window->findChild<QWidget *>("ChartLogToFile"));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->chart()->redraw();
    QXYSeries *ds1 = drawnSeries(window->chart()->chart(), "DS1");
    QVERIFY(ds1);
    QCOMPARE(ds1->points().first(), QPointF(1'700'000'000'000.0, 32.0));
    QCOMPARE(window->log().text(0, 0), "a,\"b\"\nc");
    expectOnTheLine(QByteArray());
    QCOMPARE(m_window->readings().size(), 0); // the session's own readings are not touched
    window->close();
}

// A named pipe picked in the file dialogs (a technician's test set-up, a name typed by
// mistake): refused with a message at once, not a window waiting for ever for the other end.
void TestChartsPage::pipesAreNoFiles()
{
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Charts));
    QTemporaryDir dir;
    const QString pipe = dir.filePath("potok.csv");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    m_modal->expect(ModalAnswerer::saveAs(pipe));
    m_modal->expect(ModalAnswerer::button(QMessageBox::Ok));
    Person::click(child("ChartOpenCsv"));
    QTRY_VERIFY(m_modal->allUsed());
    QString seen = m_modal->seen().last();
    QVERIFY2(seen.contains(pipe) && seen.contains("nie jest zwykłym plikiem"), qPrintable(seen));
    QVERIFY(m_window->findChildren<ReadingFileWindow *>().isEmpty());

    m_modal->expect(ModalAnswerer::saveAs(pipe));
    m_modal->expect(ModalAnswerer::button(QMessageBox::Ok));
    Person::click(child("ChartLogToFile"));
    QTRY_VERIFY(m_modal->allUsed());
    seen = m_modal->seen().last();
    QVERIFY2(seen.contains(pipe) && seen.contains("nie jest zwykły plik"), qPrintable(seen));
    QVERIFY(!child<QPushButton>("ChartLogToFile")->isChecked());
    // The readings go on into the chart.
    receiveReading(items(29));
}

// "Zapisuj do pliku..." on a file that exists: last night's log gets tonight's rows after its
// own; another file (the console's log picked by mistake) is left as it was, with a message.
void TestChartsPage::runningLogAddsOnlyToALogOfReadings()
{
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Charts));
    QTemporaryDir dir;
    const QString console = dir.filePath("konsola.txt");
    const QByteArray consoleText = "setread\r\n!1\x1e"
                                   "2@@@@\r\n";
    QFile consoleFile(console);
    QVERIFY(consoleFile.open(QIODevice::WriteOnly));
    consoleFile.write(consoleText);
    consoleFile.close();
    m_modal->expect(ModalAnswerer::saveAs(console));
    m_modal->expect(ModalAnswerer::button(QMessageBox::Ok));
    Person::click(child("ChartLogToFile"));
    QTRY_VERIFY(m_modal->allUsed());
    const QString seen = m_modal->seen().last();
    QVERIFY2(seen.contains(console) && seen.contains("nie jest zapisem odczytów"),
             qPrintable(seen));
    QVERIFY(!child<QPushButton>("ChartLogToFile")->isChecked());
    receiveReading(items(29));
    QVERIFY(consoleFile.open(QIODevice::ReadOnly));
    QCOMPARE(consoleFile.readAll(), consoleText);
    consoleFile.close();

    const QString night = dir.filePath("noc.csv");
    QFile nightFile(night);
    QVERIFY(nightFile.open(QIODevice::WriteOnly));
    const QByteArray lastNight = m_window->readings().csv();
    nightFile.write(lastNight);
    nightFile.close();
    m_modal->expect(ModalAnswerer::saveAs(night));
    Person::click(child("ChartLogToFile"));
    QTRY_VERIFY(m_modal->allUsed());
    QVERIFY(child<QPushButton>("ChartLogToFile")->isChecked());
    receiveReading(items(29, "2"));
    QVERIFY(nightFile.open(QIODevice::ReadOnly));
    QCOMPARE(nightFile.readAll(), lastNight + m_window->readings().csvRow(1));
}

// A file of weeks of readings takes seconds to read: meanwhile the window goes on taking the
// controller's readings, says that it is reading, and "Anuluj" (here Escape) stops it with no
// chart and no message.
void TestChartsPage::bigFileIsReadBesideTheWindow()
{
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Charts));
    QTemporaryDir dir;
    const QString path = dir.filePath("miesiac.csv");
    ReadingLog one;
    InputReading::Outcome reading;
    for (int i = 0; i < ReadingLog::SeriesCount; ++i)
        reading.cellTexts[std::size_t(i)] = QString::number(200 + i * 40);
    one.append(1'700'000'000'000, reading);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ReadingLog::csvHeader() + one.csvRow(0).repeated(800'000)); // about 100 MB
    file.close();

    m_modal->expect(ModalAnswerer::saveAs(path));
    bool readingTaken = false;
    m_modal->expect([this, &readingTaken](QWidget *progress) {
        QCOMPARE(progress->objectName(), "ChartFileProgress");
        m_pty->write("!" + items(29).join('\x1e') + "@@@@\r\n");
        QTRY_COMPARE(m_window->readings().size(), 1);
        readingTaken = true;
        ModalAnswerer::reject()(progress);
    });
    Person::click(child("ChartOpenCsv"));
    QTRY_VERIFY(m_modal->allUsed());
    QTRY_VERIFY(!m_window->findChild<QWidget *>("ChartFileProgress"));
    QVERIFY(readingTaken);
    QVERIFY(m_window->findChildren<ReadingFileWindow *>().isEmpty());
    QCOMPARE(m_modal->seen().size(), 2); // the file dialog and the progress, no message
}

// A touchpad swiped sideways over the chart leaves the time axis as it is; the wheel turned
// zooms.
void TestChartsPage::sidewaysWheelDoesNotZoom()
{
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Charts));
    receiveReading(items(29));
    auto *page = child<ChartsPage>("Charts");
    page->redraw();
    auto *view = child<QChartView>("ChartView");
    auto *time = qobject_cast<QDateTimeAxis *>(page->chart()->axes(Qt::Horizontal).first());
    const QDateTime from = time->min(), to = time->max();
    const QPoint centre = view->viewport()->mapTo(m_window, view->viewport()->rect().center());
    const auto wheel = [&](QPoint angle) {
        QWheelEvent event(centre, m_window->mapToGlobal(centre), QPoint(), angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_window->windowHandle(), &event);
    };
    wheel(QPoint(120, 0));
    wheel(QPoint(-120, 0));
    QCOMPARE(time->min(), from);
    QCOMPARE(time->max(), to);
    QVERIFY(child<QPushButton>("ChartFollow")->isChecked());
    wheel(QPoint(0, 120));
    QVERIFY(time->max().toMSecsSinceEpoch() - time->min().toMSecsSinceEpoch() <
            to.toMSecsSinceEpoch() - from.toMSecsSinceEpoch());
}

// A controller just started answers "--" for every sensor at first: the values ticked at
// first are chosen by the first reading that has numbers, the temperatures.
void TestChartsPage::firstTicksWaitForNumbers()
{
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Charts));
    QList<QByteArray> none;
    for (int i = 0; i < 29; ++i)
        none << "--";
    receiveReading(none);
    receiveReading(none);
    auto *page = child<ChartsPage>("Charts");
    page->redraw();
    QList<QByteArray> some = none;
    some[5] = "1203";  // Vin
    some[6] = "21.50"; // PT100
    some[12] = "19.0"; // DS1
    receiveReading(some);
    QCOMPARE(drawn("PT100").size(), 1);
    QCOMPARE(drawn("DS1").size(), 1);
    auto *list = child<QListWidget>("ChartSeries");
    QCOMPARE(list->item(6)->checkState(), Qt::Checked);
    QCOMPARE(list->item(5)->checkState(), Qt::Unchecked);  // Vin: the temperatures report
    QCOMPARE(list->item(13)->checkState(), Qt::Unchecked); // DS2: never a number
}

// The main window closed while the chart is in its own window and a file's chart is open:
// the program ends (the last window a person counts has closed) and the port is closed.
void TestChartsPage::closingTheWindowEndsTheProgram()
{
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Charts));
    receiveReading(items(29));
    QTemporaryDir dir;
    const QString path = dir.filePath("szafa.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(m_window->readings().csv());
    file.close();
    m_modal->expect(ModalAnswerer::saveAs(path));
    Person::click(child("ChartOpenCsv"));
    QTRY_VERIFY(m_modal->allUsed());
    QPointer<ReadingFileWindow> fileWindow = m_window->findChild<ReadingFileWindow *>();
    QVERIFY(fileWindow && QTest::qWaitForWindowExposed(fileWindow));
    Person::click(child("ChartDetach"));
    QPointer<QWidget> detached = child<ChartsPage>("Charts")->detachedWindow();
    QVERIFY(detached && QTest::qWaitForWindowExposed(detached));

    // Closed by its title bar's button while the program runs as it does for a person (in
    // its event loop, which ends with the last window); a program that goes on ends here
    // after a while with 1.
    QTimer::singleShot(0, m_window, [this] { m_window->windowHandle()->close(); });
    QTimer stillRunning;
    stillRunning.setSingleShot(true);
    connect(&stillRunning, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    stillRunning.start(5000);
    QCOMPARE(QApplication::exec(), 0);
    stillRunning.stop();
    QVERIFY(!m_window->link().isOpen());
}

QTEST_MAIN(TestChartsPage)
#include "tst_chartspage.moc"
