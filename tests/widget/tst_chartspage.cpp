#include "app/tformprogram.h"
#include "modalanswerer.h"
#include "panels/chartspage.h"
#include "person.h"
#include "pseudoterminal.h"
#include "readings/readinglog.h"
#include "windowonline.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QXYSeries>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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
    void runningLogWhoseFolderWasRemovedStops();

private:
    template <typename T = QWidget> T *child(const char *name) const
    {
        return m_desk->child<T>(name);
    }
    void receiveReading(const QList<QByteArray> &items);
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
        if (!line || line->name() != label)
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
    receiveReading(items(29));
    receiveReading(items(29, "2"));
    QCOMPARE(m_window->readings().text(1, 5), "2105");
    const QList<QPointF> vin = drawn("Vin");
    QCOMPARE(vin.size(), 2);
    QCOMPARE(vin[0].y(), 105.0);
    QCOMPARE(vin[1].y(), 2105.0);
    QCOMPARE(vin[0].x(), double(m_window->readings().time(0)));
    // Shown at first: the supply voltage and the temperatures; not the ADC values.
    QVERIFY(!drawn("DS8").isEmpty());
    QVERIFY(drawn("Vin (ADC)").isEmpty());
    // A value ticked in the list is drawn too.
    auto *list = child<QListWidget>("ChartSeries");
    const QModelIndex adc = list->model()->index(0, 0);
    Person::clickItem(list, adc);
    Person::key(Qt::Key_Space);
    QCOMPARE(list->item(0)->checkState(), Qt::Checked);
    QCOMPARE(drawn("Vin (ADC)").size(), 2);
}

void TestChartsPage::gapsDoNotShiftOtherSeries()
{
    QList<QByteArray> withGap = items(29);
    withGap[5] = "--";
    receiveReading(items(29));
    receiveReading(withGap);
    receiveReading(items(29, "3"));
    receiveReading(items(7)); // a short reading: Vin and PT100 only, the rest are gaps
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
    // Shown, it is drawn at once.
    Person::clickTab(child<QTabWidget>("PageControl"), int(PageIndex::Charts));
    QTRY_VERIFY(!page->chart()->series().isEmpty());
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
    m_modal->expect(ModalAnswerer::button(QMessageBox::Ok));
    receiveReading(items(29, "2"));
    QTRY_VERIFY(m_modal->allUsed());
    const QString message = m_modal->seen().last();
    QVERIFY2(message.contains(running) && message.contains("usunięty albo przeniesiony"),
             qPrintable(message));
    QVERIFY(!child<QPushButton>("ChartLogToFile")->isChecked());
    QVERIFY(!QFile::exists(running));
    // Readings go on into the chart, and nothing more is asked.
    receiveReading(items(29, "3"));
    QCOMPARE(m_window->readings().size(), 3);
}

QTEST_MAIN(TestChartsPage)
#include "tst_chartspage.moc"
