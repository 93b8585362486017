// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "chartspage.h"

#include "gui/errorhandler.h"
#include "gui/handlers.h"
#include "link/savefile.h"
#include "panels/panelcontext.h"
#include "panels/readingchart.h"
#include "panels/readingfilewindow.h"
#include "protocol/commands.h"
#include "readings/readingcsv.h"
#include "readings/readinglog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>

#include <atomic>
#include <limits>
#include <thread>

namespace {

constexpr int ReadIntervalMs = 1000;
// A file read in less is read without a word.
constexpr int ShowReadingAfterMs = 400;

} // namespace

ChartsPage::ChartsPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Charts"));

    m_chart = new ReadingChart(this);
    m_autoRead = new QCheckBox(QStringLiteral("Odczytuj co sekundę"), this);
    m_autoRead->setObjectName(QStringLiteral("ChartAutoRead"));
    m_readState = new QLabel(this);
    m_readState->setObjectName(QStringLiteral("ChartReadState"));
    m_readState->setTextFormat(Qt::PlainText);
    m_readState->setWordWrap(true);
    m_readState->hide();
    auto *csv = new QPushButton(QStringLiteral("Eksport CSV..."), this);
    csv->setObjectName(QStringLiteral("ChartExportCsv"));
    m_logToFile = new QPushButton(QStringLiteral("Zapisuj do pliku..."), this);
    m_logToFile->setObjectName(QStringLiteral("ChartLogToFile"));
    m_logToFile->setCheckable(true);
    auto *open = new QPushButton(QStringLiteral("Otwórz CSV..."), this);
    open->setObjectName(QStringLiteral("ChartOpenCsv"));
    m_detach = new QPushButton(QStringLiteral("Otwórz w osobnym oknie"), this);
    m_detach->setObjectName(QStringLiteral("ChartDetach"));

    // Under the list: reading and keeping; the chart's own "Zapisz PNG..." among them.
    QBoxLayout *controls = m_chart->controls();
    controls->insertWidget(0, m_autoRead);
    controls->insertWidget(1, m_readState);
    controls->insertWidget(2, csv);
    controls->addWidget(m_logToFile);
    controls->addWidget(open);
    m_chart->buttons()->addWidget(m_detach);

    m_elsewhere = new QLabel(QStringLiteral("Wykres jest w osobnym oknie. Zamknij je, a wróci "
                                            "tutaj."),
                             this);
    m_elsewhere->setObjectName(QStringLiteral("ChartElsewhere"));
    m_elsewhere->setAlignment(Qt::AlignCenter);
    m_elsewhere->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_chart);
    layout->addWidget(m_elsewhere);

    m_readTimer = new QTimer(this);
    m_readTimer->setObjectName(QStringLiteral("ChartReadTimer"));
    m_readTimer->setInterval(ReadIntervalMs);

    // Wired here, not in attach(): these do not talk to the controller or the window.
    onSignal(m_detach, &QPushButton::clicked, this, [this] { detachClicked(); });
    // The file dialogs and error boxes of the chart's own buttons come over the window the
    // chart is in: the main window, or the chart's own window.
    onSignal(open, &QPushButton::clicked, m_chart, [this] { openCsvClicked(); });
}

ChartsPage::~ChartsPage() = default;

QChart *ChartsPage::chart() const
{
    return m_chart->chart();
}

void ChartsPage::attach(PanelContext *context, const ReadingLog *log)
{
    m_context = context;
    m_log = log;
    m_chart->setLog(log);
    onSignal(m_autoRead, &QCheckBox::toggled, this, [this](bool on) { autoReadToggled(on); });
    onSignal(m_readTimer, &QTimer::timeout, this, [this] { refreshTick(); });
    onSignal(findChild<QPushButton *>(QStringLiteral("ChartExportCsv")), &QPushButton::clicked,
             m_chart, [this] { exportCsvClicked(); });
    onSignal(m_logToFile, &QPushButton::clicked, m_chart, [this] { logToFileClicked(); });
}

void ChartsPage::readingAdded()
{
    // Drawn even when its row cannot be written: the message below ends this handler.
    m_chart->dataChanged();
    if (m_logFile.isOpen()) {
        // A row that cannot be written whole, or a file that has gone from its path, ends
        // the log with a message; the file keeps every whole row written before.
        QString why;
        if (!m_logFile.append(m_log->csvRow(m_log->size() - 1), &why)) {
            m_logToFile->setChecked(false);
            throw OperationError(QStringLiteral("Nie można zapisać odczytu do pliku %1: %2. Zapis do pliku "
                                    "został przerwany.")
                                     .arg(m_logFile.path(), why));
        }
    }
}

void ChartsPage::redraw()
{
    m_chart->redraw();
}

void ChartsPage::detachClicked()
{
    if (m_detached)
        return;
    // The same chart, moved: what is ticked, the zoom and the following come with it.
    m_detached = new QWidget(this, Qt::Window);
    m_detached->setObjectName(QStringLiteral("ChartWindow"));
    m_detached->setWindowTitle(QStringLiteral("Wykresy"));
    m_detached->installEventFilter(this);
    auto *layout = new QVBoxLayout(m_detached);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_chart);
    m_detach->hide();
    m_elsewhere->show();
    m_detached->resize(1000, 600);
    m_detached->show();
    m_detached->activateWindow();
}

void ChartsPage::bringBack()
{
    if (!m_detached)
        return;
    QWidget *window = m_detached;
    m_detached = nullptr;
    m_chart->setParent(this);
    static_cast<QBoxLayout *>(layout())->insertWidget(0, m_chart);
    m_elsewhere->hide();
    m_detach->show();
    m_chart->show();
    window->deleteLater();
}

bool ChartsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_detached && event->type() == QEvent::Close)
        bringBack();
    return QWidget::eventFilter(watched, event);
}

void ChartsPage::openCsvClicked()
{
    // A second click while a file is being read (before its progress shows) waits for it.
    if (m_readingFile)
        return;
    const QString path = QFileDialog::getOpenFileName(
        m_chart, QString(), QString(), QStringLiteral("CSV (*.csv);;Wszystkie pliki (*)"));
    if (path.isEmpty())
        return;
    ReadingCsv::Result file;
    {
        const QScopedValueRollback<bool> reading(m_readingFile, true);
        file = readCsv(path);
    }
    if (file.cancelled)
        return;
    if (!file.error.isEmpty())
        throw OperationError(QStringLiteral("Nie można otworzyć pliku %1: %2.").arg(path, file.error));
    if (file.log.isEmpty()) {
        if (file.badRows > 0)
            throw OperationError(QStringLiteral("Plik %1 nie zawiera żadnego poprawnego odczytu: wiersz %2 "
                                    "jest błędny (%3).")
                                     .arg(path)
                                     .arg(file.firstBadLine)
                                     .arg(file.firstBadReason));
        throw OperationError(QStringLiteral("Plik %1 nie zawiera żadnego odczytu.").arg(path));
    }
    const qsizetype good = file.log.size();
    auto *window = new ReadingFileWindow(std::move(file.log), path, this->window());
    window->show();
    window->activateWindow();
    if (file.badRows > 0) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Wykres z pliku"),
                        QStringLiteral("W pliku %1 %2 wierszy nie jest odczytami i pominięto je; pierwszy "
                           "z nich to wiersz %3 (%4). Wykres pokazuje pozostałe odczyty: %5.")
                            .arg(path)
                            .arg(file.badRows)
                            .arg(file.firstBadLine)
                            .arg(file.firstBadReason)
                            .arg(good),
                        QMessageBox::Ok, window);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

ReadingCsv::Result ChartsPage::readCsv(const QString &path)
{
    // A month's file takes many seconds to read: it is read beside the window, which goes on
    // taking readings and repainting meanwhile; after a moment it says that it is reading,
    // and "Anuluj" stops it.
    ReadingCsv::Result result;
    std::atomic<bool> cancel{false};
    QEventLoop waiting;
    std::thread reader([&] {
        result = ReadingCsv::readFile(path, &cancel);
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QProgressDialog progress(m_chart->window());
    progress.setObjectName(QStringLiteral("ChartFileProgress"));
    progress.setWindowTitle(QStringLiteral("Wykres z pliku"));
    auto *label = new QLabel(QStringLiteral("Wczytywanie pliku %1...").arg(path), &progress);
    label->setTextFormat(Qt::PlainText);
    progress.setLabel(label);
    progress.setCancelButtonText(QStringLiteral("Anuluj"));
    progress.setRange(0, 0);
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(std::numeric_limits<int>::max()); // shown by the timer below
    const auto stop = [&] {
        cancel = true;
        waiting.quit();
    };
    QObject::connect(&progress, &QProgressDialog::canceled, &waiting, stop);
    QObject::connect(&progress, &QDialog::rejected, &waiting, stop);
    QTimer showing;
    showing.setSingleShot(true);
    QObject::connect(&showing, &QTimer::timeout, &progress, &QWidget::show);
    showing.start(ShowReadingAfterMs);
    waiting.exec();
    // Ended some other way (the program closing): the reading stops too.
    cancel = true;
    reader.join();
    return result;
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
    // Only while the chart is on the screen (this page shown, or the chart in its own window)
    // and no question is waiting, as the Control panel's auto-refresh does on its own page;
    // and only on an open line that nobody else holds, so that a closed port never puts a
    // question on the screen every second.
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
    const bool onScreen = m_detached ? m_detached->isVisible()
                                     : m_context->activePageIndex() == int(PageIndex::Charts);
    if (!onScreen || m_context->isAskingToConnect())
        return;
    m_context->sendGuarded(Commands::readInputs());
}

void ChartsPage::exportCsvClicked()
{
    const QString path = QFileDialog::getSaveFileName(
        m_chart, QString(), QString(), QStringLiteral("CSV (*.csv);;Wszystkie pliki (*)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!SaveFile::write(m_log->csv(), path, &error))
        throw OperationError(QStringLiteral("Nie można zapisać pliku %1: %2").arg(path, error));
}

void ChartsPage::logToFileClicked()
{
    if (!m_logToFile->isChecked()) {
        m_logFile.close();
        return;
    }
    m_logToFile->setChecked(false); // until a file is open
    const QString path = QFileDialog::getSaveFileName(
        m_chart, QString(), QString(), QStringLiteral("CSV (*.csv);;Wszystkie pliki (*)"), nullptr,
        QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return;
    // A named pipe would hold the window until something reads it, and a device is no log.
    const QFileInfo chosen(path);
    if (chosen.exists() && !chosen.isFile())
        throw OperationError(QStringLiteral("Nie można otworzyć pliku %1: to nie jest zwykły plik, tylko "
                                "folder, potok albo urządzenie.")
                                 .arg(path));
    QString why;
    if (!m_logFile.open(path, &why))
        throw OperationError(QStringLiteral("Nie można otworzyć pliku %1: %2").arg(path, why));
    // A new file starts with the header; readings are added to an existing one, when it is
    // such a log: rows added to another file (the console's log, a spreadsheet chosen by
    // mistake) would leave a file that opens neither as it was nor as readings.
    if (m_logFile.size() > 0) {
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) &&
            !ReadingCsv::startsAsReadings(existing.read(ReadingCsv::MaxRowBytes))) {
            m_logFile.close();
            throw OperationError(QStringLiteral("Plik %1 nie jest zapisem odczytów: nie zaczyna się "
                                    "nagłówkiem „Czas,%2,...”. Odczyty nie zostały do niego "
                                    "dopisane; wybierz nowy plik albo wcześniejszy zapis "
                                    "odczytów.")
                                     .arg(path, ReadingLog::label(0)));
        }
    } else if (!m_logFile.append(ReadingLog::csvHeader(), &why)) {
        throw OperationError(QStringLiteral("Nie można zapisać pliku %1: %2").arg(path, why));
    }
    m_logToFile->setChecked(true);
}
