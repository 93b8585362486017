// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tformprogram.h"

#include "profilemenu.h"
#include "tformlicencje.h"
#include "ui_tformprogram.h"

#include "console/framejoin.h"
#include "gui/dialogs.h"
#include "gui/handlers.h"
#include "gui/runninglogdialog.h"
#include "link/linksettings.h"
#include "link/portname.h"
#include "link/portsearch.h"
#include "link/savefile.h"
#include "protocol/command.h"
#include "protocol/commands.h"
#include "protocol/quickcommands.h"
#include "replies/inputreading.h"
#include "replies/replyscanner.h"
#include "replies/settingsdump.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTime>
#include <QTimer>

namespace {

const QString GuardQuestion =
    QStringLiteral("Nie ustanowiono połączenia z urządzeniem, czy chcesz ustanowić połączenie?");

} // namespace

TFormProgram::TFormProgram(QWidget *parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::TFormProgram>())
{
    // The forms are laid out for a narrow sans face; Arial resolves to its metric twin
    // Liberation Sans on Debian. It is the application's face, so that the dialogs and the
    // About window look like the main window.
    QFont face(QStringLiteral("Arial"));
    face.setPointSize(9);
    QApplication::setFont(face);
    m_ui->setupUi(this);
    m_portBox = m_ui->ComBox;
    m_consoleView = m_ui->Memo;
    m_consolePage = m_ui->Console;
    m_ui->PageControl->setTabVisible(int(PageIndex::Scheduler), false);
    m_consoleView->setBuffer(&m_consoleBuffer);
    m_ui->ConsoleFind->attach(m_consoleView, &m_consoleBuffer);
    m_consoleView->setLineTimes(&m_lineTimes);
    // While text streams in, the window's other paints (the command line's caret) join the
    // console's frames.
    new FrameJoin(this, m_consoleView);
    m_consoleView->setToolTip(QStringLiteral("Ala ma kota"));
    // The port name goes out as typed: no completion from the list.
    m_portBox->setCompleter(nullptr);
    m_portBox->setPorts(m_devices.ports());
    // The port that opened last time, else COM3 as the form has it.
    const QString lastPort = LinkSettings::lastPort();
    if (!lastPort.isEmpty())
        m_portBox->selectPort(lastPort);
    m_ui->MenuAutoReconnect->setChecked(LinkSettings::autoReconnect());
    setStatus(false);
    // Ctrl+X closes the window wherever the keyboard focus is; a text field would otherwise
    // take it as Cut.
    qApp->installEventFilter(this);

    onSignal(m_ui->OpenComBtn, &QPushButton::clicked, this, [this] { openOrClosePort(); });
    onSignal(m_ui->zaloguj, &QPushButton::clicked, this, [this] { logIn(); });
    onSignal(m_ui->Button2, &QPushButton::clicked, this, [this] { close(); });
    onSignal(m_ui->MenuItem2, &QAction::triggered, this, [this] { searchComPorts(); });
    onSignal(m_ui->MenuItem5, &QAction::triggered, this, [this] { close(); });
    onSignal(m_ui->MenuAutoReconnect, &QAction::toggled, this, [this](bool on) {
        LinkSettings::setAutoReconnect(on);
        if (!on)
            m_reconnect.stop();
    });
    // The list follows the hardware: when the user looks at it, and when an adapter comes or
    // goes while the window is up.
    onSignal(m_portBox, &PortComboBox::popupAboutToShow, this, [this] { m_devices.check(); });
    onSignal(&m_devices, &DeviceMonitor::portsChanged, this, [this](const QList<PortInfo> &ports) {
        m_portBox->setPorts(ports);
        m_reconnect.check();
    });
    onSignal(&m_reconnect, &ReconnectWatch::deviceBack, this,
             [this](const QString &devicePath) { reconnect(devicePath); });
    // A line behind a network gateway is tried again without waiting (reconnect()); the try
    // that gets through ends the watch, unless the watch was given up meanwhile.
    onSignal(&m_link, &SerialLink::opened, this, [this] {
        if (!m_reconnect.isWatching()) {
            m_link.close();
            return;
        }
        reconnected(m_link.devicePath());
    });
    onSignal(m_ui->MenuItem7, &QAction::triggered, this, [this] { clearConsole(); });
    onSignal(m_ui->MenuItem8, &QAction::triggered, this, [this] { saveConsoleAs(); });
    onSignal(m_ui->MenuItem9, &QAction::triggered, this, [this] { showAboutWindow(); });
    onSignal(m_ui->MenuFind, &QAction::triggered, this, [this] { m_ui->ConsoleFind->open(); });
    onSignal(m_ui->MenuLineTimes, &QAction::toggled, this,
             [this](bool on) { m_consoleView->setTimesShown(on); });
    onSignal(m_ui->MenuRunningLog, &QAction::triggered, this,
             [this](bool on) { runningLogToggled(on); });
    onSignal(&m_log, &RunningLog::failed, this, [this](const QString &message) {
        showRunningLogState();
        // Told once the chunk that failed is in the console: a message box opened from inside
        // the receive handler would hold the console and the line until it is answered.
        QTimer::singleShot(0, this, [this, message] { ErrorHandler::show(this, message); });
    });
    onSignal(m_ui->PageControl, &QTabWidget::currentChanged, this,
             [this](int index) { requestPageData(index); });

    onSignal(&m_link, &SerialLink::received, this,
             [this](const QByteArray &chunk) { onBytesReceived(chunk); });
    onSignal(&m_link, &SerialLink::deviceLost, this, [this] { deviceLost(); });
    // The answer to a command is on the screen as soon as it has come, not a frame later.
    connect(&m_link, &SerialLink::answerEnded, m_ui->Memo, &ConsoleView::showNow);
    connect(&m_link, &SerialLink::answerMayHaveCome, m_ui->Memo, &ConsoleView::showNow);
    onSignal(&m_link, &SerialLink::writeFailed, this, [this](const QString &reason) {
        ErrorHandler::show(this, QStringLiteral("Nie udało się wysłać danych do urządzenia %1: %2")
                                     .arg(m_link.devicePath(), reason));
    });
    // Every change of the console text: follow the end, then read the replies.
    onSignal(&m_consoleBuffer, &ConsoleBuffer::appended, this, [this] { onConsoleChanged(); });
    onSignal(&m_consoleBuffer, &ConsoleBuffer::cleared, this, [this] {
        m_lineTimes.clear();
        onConsoleChanged();
    });

    m_consolePage->attach(this);
    m_ui->Panel1->attach(this);
    m_ui->ControlPanel->attach(this);
    m_ui->EventsConfig->attach(this);
    m_ui->NumbersSettings->attach(this);
    m_ui->Setting->attach(this);
    m_ui->GsmConfiguration->attach(this);
    m_ui->Charts->attach(this, &m_readings);
    // The operator-codes button sits on the top bar but belongs to the GSM page.
    onSignal(m_ui->cuds, &QPushButton::clicked, this,
             [this] { m_ui->GsmConfiguration->cudsClick(); });

    // The profile menu, last in the menu bar: profiles of the controller's setup.
    m_profiles = new ProfileMenu(this, m_ui->MainMenu);

    setButtonHints();
    m_about = new TFormLicencje(this);

    // The window cannot be resized: the console's wrap width stays fixed.
    setFixedSize(sizeHint());
}

TFormProgram::~TFormProgram() = default;

// The Console page sets the hints of its quick-command buttons itself.
void TFormProgram::setButtonHints()
{
    for (const ButtonHint &hint : otherButtonHints())
        if (auto *button = findChild<QAbstractButton *>(QLatin1String(hint.name)))
            button->setToolTip(QString::fromUtf8(hint.hint));
}

bool TFormProgram::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto *widget = qobject_cast<QWidget *>(watched);
        const auto *key = static_cast<QKeyEvent *>(event);
        // Left unaccepted, the override lets the menu's shortcut have the key.
        if (widget && widget->window() == this &&
            QKeySequence(key->keyCombination()) == m_ui->MenuItem5->shortcut())
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormProgram::closeEvent(QCloseEvent *event)
{
    // The program ends: bytes still waiting are not handed to the console and the reply
    // scanner, which could otherwise start a login on the way out.
    const QSignalBlocker quiet(m_link);
    m_reconnect.stop();
    m_link.close();
    if (m_about)
        m_about->close();
    event->accept();
}

void TFormProgram::setPortSource(const PortList::Source &source)
{
    m_link.setPortSource(source);
    m_reconnect.setSource(source);
    m_devices.setSource(source);
    m_portBox->setPorts(m_devices.ports());
}

void TFormProgram::setStatus(bool open, const QString &toolTip)
{
    m_ui->Status->setToolTip(toolTip);
    QPalette palette = m_ui->Status->palette();
    palette.setColor(QPalette::WindowText, open ? QColor(0, 128, 0) : QColor(255, 0, 0));
    m_ui->Status->setPalette(palette);
    m_ui->Status->setText(open ? QStringLiteral("Status: połączono")
                               : QStringLiteral("Status: rozłączono"));
}

void TFormProgram::openOrClosePort()
{
    // Closing by hand, or opening a port by hand, ends any watch for a lost device.
    if (m_link.isOpen()) {
        m_reconnect.stop();
        m_link.close();
        setStatus(false);
        return;
    }
    const QString portName = m_portBox->currentText();
    bool opened = false;
    {
        // A gateway may take seconds to answer, and the person's clicks and keys wait
        // meanwhile: the pointer says so, and is back to normal (on every way out of the wait)
        // before any message about the open.
        const bool network = PortName::isNetwork(portName);
        if (network)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([network] {
            if (network)
                QApplication::restoreOverrideCursor();
        });
        opened = m_link.open(portName);
    }
    if (!opened)
        throw OperationError(m_link.openErrorMessage());
    m_reconnect.stop();
    m_sinceNetworkReopen.invalidate();
    LinkSettings::setLastPort(portName);
    noteOpenedDevice();
    // Opened again by hand after a loss: the log marks it as it marks a reconnection.
    if (std::exchange(m_lostSinceOpen, false))
        m_log.writeNote(
            QStringLiteral("Połączono ponownie z urządzeniem %1").arg(m_link.devicePath()),
            QDateTime::currentMSecsSinceEpoch());
    setStatus(true);
    if (m_link.isNetwork()) {
        // The open waited for the gateway with the person's clicks and keys held back. A click
        // on this button meanwhile (pressed again, as nothing seemed to happen) was no wish to
        // close the line just opened: the held input is let through now, this button deaf.
        const QSignalBlocker held(m_ui->OpenComBtn);
        QApplication::processEvents();
    }
}

void TFormProgram::noteOpenedDevice()
{
    m_devices.check();
    const std::optional<PortInfo> port =
        PortList::findByPath(m_devices.ports(), m_link.devicePath());
    m_openedAdapter = port ? *port : PortInfo();
}

// The lost device is back. Nothing is sent: the controller asks for its code at the next
// command, which starts the login as usual.
void TFormProgram::reconnect(const QString &devicePath)
{
    if (m_link.isOpen()) {
        m_reconnect.stop();
        return;
    }
    // The gateway may take seconds to answer, or never: the window does not wait for it. A
    // try that fails is made again at the watch's next look.
    if (PortName::isNetwork(devicePath)) {
        if (!m_link.isOpening())
            m_link.startOpen(devicePath);
        return;
    }
    // An open that fails (udev may not have set the node's permissions yet) is tried again at
    // the watch's next look, without a word.
    if (!m_link.open(devicePath))
        return;
    reconnected(devicePath);
}

void TFormProgram::reconnected(const QString &devicePath)
{
    m_reconnect.stop();
    noteOpenedDevice();
    if (m_link.isNetwork())
        m_sinceNetworkReopen.start();
    // The port box and the port remembered follow the adapter to where it came back.
    const QString portName =
        !m_openedAdapter.name.isEmpty() && PortName::devicePath(m_openedAdapter.name) == devicePath
            ? m_openedAdapter.name
            : devicePath;
    if (m_portBox->currentText() != portName &&
        PortName::devicePath(m_portBox->currentText()) != devicePath)
        m_portBox->selectPort(portName);
    LinkSettings::setLastPort(m_portBox->currentText());
    m_lostSinceOpen = false;
    m_log.writeNote(QStringLiteral("Połączono ponownie z urządzeniem %1").arg(devicePath),
                    QDateTime::currentMSecsSinceEpoch());
    setStatus(true,
              QStringLiteral("Połączono ponownie z urządzeniem %1 o %2.")
                  .arg(devicePath, QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
}

bool TFormProgram::connectionGuard()
{
    while (!m_link.isOpen()) {
        m_asking = true;
        const bool yes = Dialogs::warningYesNo(this, GuardQuestion);
        m_asking = false;
        if (!yes)
            return false;
        // The lost device may have come back while the question was up.
        if (!m_link.isOpen())
            openOrClosePort();
    }
    return true;
}

int TFormProgram::activePageIndex() const
{
    return m_ui->PageControl->currentIndex();
}

void TFormProgram::requestActivePageData()
{
    requestPageData(activePageIndex());
}

void TFormProgram::setClearButtonEnabled(bool enabled)
{
    m_ui->Panel1->setClearEnabled(enabled);
}

void TFormProgram::clearConsole()
{
    m_consoleBuffer.clear();
    // The person's own click: shown now, not with the talk's next frame.
    m_consoleView->showNow();
}

QList<QByteArray> TFormProgram::numberEntries() const
{
    return m_ui->NumbersSettings->entries();
}

QByteArray TFormProgram::rebootDelay() const
{
    return m_ui->ControlPanel->delay();
}

bool TFormProgram::isLineHeld() const
{
    return m_profiles && m_profiles->holdsLine();
}

void TFormProgram::writeLine(const QByteArray &framedLine)
{
    // While a profile run holds the line, its lines and its login alone go out: another
    // command's answer (an input reading, a typed command's reply) would be taken for the
    // answer to the run's line, or hide the settings dump it waits for.
    if (isLineHeld() && !m_profiles->isSending() && !m_loggingInForRun)
        throw OperationError(
            QStringLiteral("Trwa praca z profilem sterownika: do jej końca nie jest "
                           "wysyłane nic innego."));
    // A command that did not go out ends its handler: no success message or follow-up
    // request comes after it.
    if (!m_link.send(framedLine))
        throw OperationError(QStringLiteral("Nie wysłano polecenia do urządzenia %1: %2.")
                                 .arg(m_link.devicePath(), m_link.writeError()));
}

void TFormProgram::readSettingsGuarded()
{
    sendGuarded(Commands::readSettings());
}

void TFormProgram::logIn()
{
    if (!connectionGuard())
        return;
    // The code is never stored or shown: it goes straight to the controller.
    const QString code = Dialogs::inputText(this, QStringLiteral("Quellnode"),
                                            QStringLiteral("Wprowadź kod:"), QString(), true);
    sendLine(code.toUtf8());
}

// The login a profile run needs: the run's clock rests while the code is asked for. A code
// dialog cancelled in the middle of a run stops the run and sends nothing: an empty line would
// be one more wrong code for the controller.
void TFormProgram::logInForRun()
{
    m_profiles->loginAsked();
    const std::optional<QString> code = Dialogs::askText(
        this, QStringLiteral("Quellnode"), QStringLiteral("Wprowadź kod:"), QString(), true);
    if (!code) {
        m_profiles->abort(
            QStringLiteral("Przerwano: nie podano kodu sterownika. Nic więcej nie wysłano."));
        return;
    }
    {
        const QScopedValueRollback<bool> login(m_loggingInForRun, true);
        sendLine(code->toUtf8());
    }
    m_profiles->codeSent();
}

void TFormProgram::saveConsoleAs()
{
    const QString fileName = QFileDialog::getSaveFileName(this);
    if (fileName.isEmpty())
        return;
    QString error;
    if (!SaveFile::write(m_consoleBuffer.bytes(), fileName, &error))
        throw OperationError(QStringLiteral("Nie można zapisać pliku %1: %2").arg(fileName, error));
}

void TFormProgram::runningLogToggled(bool on)
{
    if (!on) {
        m_log.stop();
        showRunningLogState();
        return;
    }
    // Left unticked until the log runs: a cancelled dialog or a file that does not open
    // leaves it off.
    showRunningLogState();
    RunningLogDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString error;
    if (!m_log.start(dialog.path(), dialog.lineTimes(), &error))
        throw OperationError(
            QStringLiteral("Nie można zapisywać do pliku %1: %2.").arg(dialog.path(), error));
    showRunningLogState();
}

void TFormProgram::showRunningLogState()
{
    QAction *item = m_ui->MenuRunningLog;
    item->setChecked(m_log.isActive());
    item->setText(m_log.isActive() ? QStringLiteral("Zapisuj na bieżąco do pliku: %1")
                                         .arg(QDir::toNativeSeparators(m_log.path()))
                                   : QStringLiteral("Zapisuj na bieżąco do pliku..."));
}

void TFormProgram::showAboutWindow()
{
    m_about->showAndRaise();
}

// Finds which of COM1..COM20 can be opened; the menu item that starts it is hidden.
void TFormProgram::searchComPorts()
{
    if (m_link.isOpen())
        return;
    // Each port that opens is reported as its own console line; the first that cannot be
    // opened ends the search with its error.
    QString error;
    const bool all = PortSearch::run(
        m_link,
        [this](const QString &name) {
            m_consoleBuffer.append(PortSearch::reportLine(name, m_consoleBuffer.bytes()));
        },
        &error);
    if (!all)
        throw OperationError(error);
}

void TFormProgram::requestPageData(int index)
{
    switch (PageIndex(index)) {
    case PageIndex::ControlPanel:
        readSettingsGuarded();
        m_ui->ControlPanel->odswiezClick();
        break;
    case PageIndex::EventsConfig:
    case PageIndex::Setting:
    case PageIndex::GsmConfiguration:
        readSettingsGuarded();
        break;
    case PageIndex::NumbersSettings:
        sendGuarded(Commands::readNumbers());
        break;
    default:
        break;
    }
}

void TFormProgram::onBytesReceived(const QByteArray &chunk)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The file first: what the console shows is already safe from a crash.
    m_log.write(chunk, now);
    m_lineTimes.append(m_consoleBuffer.size(), chunk,
                       m_consoleBuffer.isEmpty() ? '\0' : m_consoleBuffer.data().back(), now);
    m_consoleBuffer.append(chunk);
    // A profile run waits for the controller's answer to the line it sent last.
    m_profiles->received(chunk);
}

void TFormProgram::onConsoleChanged()
{
    m_consoleView->followEnd();
    if (m_consoleBuffer.isEmpty())
        return;
    // Everything is decided from the text as it is now; the login below may open dialogs,
    // during which nothing more is received.
    const ReplyScanner::Result found = ReplyScanner::scan(m_consoleBuffer.bytes());
    // Bytes that were still on their way when the port closed (a lost device, a close by the
    // user) are kept and shown, but a login prompt among them would only ask to reconnect.
    if (found.loginPrompt && m_link.isOpen()) {
        // A profile run stops its clock while the code is asked for, and sends the line the
        // locked controller swallowed again once the code is answered.
        if (m_profiles->holdsLine())
            logInForRun();
        else
            logIn();
    }
    if (found.settingsItems) {
        applySettingsDump(*found.settingsItems);
        m_profiles->settingsDumpRead();
    }
    if (found.inputItems) {
        const InputReading::Outcome reading = InputReading::read(*found.inputItems);
        m_ui->ControlPanel->showReading(reading);
        m_readings.append(QDateTime::currentMSecsSinceEpoch(), reading);
        m_ui->Charts->readingAdded();
    }
    if (found.numberItems) {
        m_ui->NumbersSettings->showNumbers(*found.numberItems);
        m_profiles->numberListRead();
    }
}

// Stores the dump in the settings record and fills the GPRS, URL and delay fields, in this
// order; a missing entry stops it there with an error, as the controller's dump is then
// incomplete.
void TFormProgram::applySettingsDump(const QList<QByteArray> &items)
{
    const SettingsDump::Outcome outcome = SettingsDump::apply(m_settings, items);
    m_ui->GsmConfiguration->showGprsParts(outcome.gprsParts);
    if (outcome.failed())
        throw OperationError(outcome.errorText);
    if (outcome.url)
        m_ui->Setting->setUrl(*outcome.url);
    if (outcome.delay)
        m_ui->ControlPanel->setDelay(*outcome.delay);
}

void TFormProgram::deviceLost()
{
    m_lostSinceOpen = true;
    setStatus(false);
    // Lost again at once after the watch reopened it: the person was told of this outage
    // already, and the watch goes on trying without a message for every try.
    const bool sameOutage =
        m_sinceNetworkReopen.isValid() && m_sinceNetworkReopen.elapsed() < kSameOutageMs;
    m_sinceNetworkReopen.invalidate();
    if (sameOutage && m_ui->MenuAutoReconnect->isChecked()) {
        m_reconnect.watch(m_link.devicePath(), m_openedAdapter);
        return;
    }
    m_log.writeNote(QStringLiteral("Utracono połączenie z urządzeniem %1").arg(m_link.devicePath()),
                    QDateTime::currentMSecsSinceEpoch());
    if (m_ui->MenuAutoReconnect->isChecked())
        m_reconnect.watch(m_link.devicePath(), m_openedAdapter);
    ErrorHandler::show(
        this, QStringLiteral("Utracono połączenie z urządzeniem %1: zostało odłączone albo "
                             "przestało odpowiadać. Port został zamknięty; wszystko, co "
                             "odebrano wcześniej, zostało w konsoli.")
                  .arg(m_link.devicePath()));
}
