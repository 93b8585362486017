#include "tformprogram.h"

#include "dialogs.h"
#include "errorhandler.h"
#include "tformlicencje.h"
#include "ui_tformprogram.h"

#include "protocol/command.h"
#include "protocol/quickcommands.h"
#include "replies/inputreading.h"
#include "replies/replyscanner.h"
#include "replies/settingsdump.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSaveFile>
#include <QSignalBlocker>

namespace {

const QString GuardQuestion =
    QStringLiteral("Nie ustanowiono połączenia z urządzeniem, czy chcesz ustanowić połączenie?");

} // namespace

template <typename Handler> auto TFormProgram::guarded(Handler handler)
{
    return [this, handler] { ErrorHandler::run(this, handler); };
}

TFormProgram::TFormProgram(QWidget *parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::TFormProgram>())
{
    // The forms are laid out for a narrow sans face; Arial resolves to its metric twin
    // Liberation Sans on Debian.
    QFont face(QStringLiteral("Arial"));
    face.setPointSize(9);
    setFont(face);
    m_ui->setupUi(this);
    m_ui->PageControl->setTabVisible(int(PageIndex::Scheduler), false);
    m_ui->Memo->setBuffer(&m_console);
    m_ui->Memo->setPlaceholderText(QStringLiteral("Ala ma kota"));
    setStatus(false);

    connect(m_ui->OpenComBtn, &QPushButton::clicked, this, guarded([this] { OpenComBtnClick(); }));
    connect(m_ui->zaloguj, &QPushButton::clicked, this, guarded([this] { zalogujClick(); }));
    connect(m_ui->Button2, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->SendBtn, &QPushButton::clicked, this, guarded([this] { SendBtnClick(); }));
    // Enter in the command line presses Wyślij (ComboBoxKeyPress).
    m_ui->ComboBox->lineEdit()->installEventFilter(this);
    connect(m_ui->ClearBtn, &QPushButton::clicked, this, guarded([this] { ClearBtnClick(); }));
    connect(m_ui->MenuItem2, &QAction::triggered, this, guarded([this] { MenuItem2Click(); }));
    connect(m_ui->MenuItem5, &QAction::triggered, this, &QWidget::close);
    connect(m_ui->MenuItem7, &QAction::triggered, this, guarded([this] { MenuItem7Click(); }));
    connect(m_ui->MenuItem8, &QAction::triggered, this, guarded([this] { MenuItem8Click(); }));
    connect(m_ui->MenuItem9, &QAction::triggered, this, guarded([this] { MenuItem9Click(); }));
    connect(m_ui->PageControl, &QTabWidget::currentChanged, this,
            [this](int index) { ErrorHandler::run(this, [&] { PageControlChange(index); }); });

    for (const QuickCommand &command : quickCommands()) {
        auto *button = m_ui->Console->findChild<QPushButton *>(QLatin1String(command.name));
        Q_ASSERT(button);
        if (qstrcmp(command.name, FactoryResetButton) == 0)
            connect(button, &QPushButton::clicked, this, guarded([this] { settingsresetClick(); }));
        else
            connect(button, &QPushButton::clicked, this,
                    guarded([this, &command] { quickCommandClick(command); }));
    }

    connect(&m_link, &SerialLink::received, this, [this](const QByteArray &chunk) {
        ErrorHandler::run(this, [&] { LazSerialRxData(chunk); });
    });
    connect(&m_link, &SerialLink::deviceLost, this, &TFormProgram::deviceLost);
    connect(&m_link, &SerialLink::writeFailed, this, [this](const QString &reason) {
        ErrorHandler::show(this, tr("Nie udało się wysłać danych do urządzenia %1: %2")
                                     .arg(m_link.devicePath(), reason));
    });
    // Every change of the console text: follow the end, then read the replies.
    connect(&m_console, &ConsoleBuffer::appended, this, guarded([this] { MemoChange(); }));
    connect(&m_console, &ConsoleBuffer::cleared, this, guarded([this] { MemoChange(); }));

    m_ui->ControlPanel->attach(this);
    m_ui->EventsConfig->attach(this);
    m_ui->NumbersSettings->attach(this);
    m_ui->Setting->attach(this);
    m_ui->GsmConfiguration->attach(this);
    // The operator-codes button sits on the top bar but belongs to the GSM page.
    connect(m_ui->cuds, &QPushButton::clicked, m_ui->GsmConfiguration,
            &GsmConfigurationPage::cudsClick);

    FormCreate();
    m_about = new TFormLicencje(this);

    // The window cannot be resized: the console's wrap width stays fixed.
    setFixedSize(sizeHint());
}

TFormProgram::~TFormProgram() = default;

void TFormProgram::FormCreate()
{
    for (const QuickCommand &command : quickCommands())
        if (auto *button = m_ui->Console->findChild<QAbstractButton *>(QLatin1String(command.name)))
            button->setToolTip(command.hintText());
    for (const ButtonHint &hint : otherButtonHints())
        if (auto *button = findChild<QAbstractButton *>(QLatin1String(hint.name)))
            button->setToolTip(QString::fromUtf8(hint.hint));
}

bool TFormProgram::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->ComboBox->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_ui->SendBtn->click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormProgram::closeEvent(QCloseEvent *event)
{
    // The program ends: bytes still waiting are not handed to the console and the reply
    // scanner, which could otherwise start a login on the way out.
    const QSignalBlocker quiet(m_link);
    m_link.close();
    if (m_about)
        m_about->close();
    event->accept();
}

void TFormProgram::setStatus(bool open)
{
    QPalette palette = m_ui->Status->palette();
    palette.setColor(QPalette::WindowText, open ? QColor(0, 128, 0) : QColor(255, 0, 0));
    m_ui->Status->setPalette(palette);
    m_ui->Status->setText(open ? QStringLiteral("Status: połączono")
                               : QStringLiteral("Status: rozłączono"));
}

void TFormProgram::OpenComBtnClick()
{
    if (m_link.isOpen()) {
        m_link.close();
        setStatus(false);
        return;
    }
    if (!m_link.open(m_ui->ComBox->currentText()))
        throw OperationError(m_link.errorString());
    setStatus(true);
}

bool TFormProgram::connectionGuard()
{
    while (!m_link.isOpen()) {
        m_asking = true;
        const bool yes = Dialogs::warningYesNo(this, GuardQuestion);
        m_asking = false;
        if (!yes)
            return false;
        OpenComBtnClick();
    }
    return true;
}

int TFormProgram::activePageIndex() const
{
    return m_ui->PageControl->currentIndex();
}

void TFormProgram::PageControlChange()
{
    PageControlChange(activePageIndex());
}

void TFormProgram::setClearButtonEnabled(bool enabled)
{
    m_ui->ClearBtn->setEnabled(enabled);
}

QString TFormProgram::rebootDelayText() const
{
    return m_ui->ControlPanel->delayText();
}

void TFormProgram::sendLine(const QString &command)
{
    m_link.send(Command::line(command));
}

void TFormProgram::sendGuarded(const QString &command)
{
    if (connectionGuard())
        sendLine(command);
}

void TFormProgram::ReadSettingsProtect()
{
    sendGuarded(QStringLiteral("setread"));
}

void TFormProgram::zalogujClick()
{
    if (!connectionGuard())
        return;
    // The code is never stored or shown: it goes straight to the controller.
    const QString code = Dialogs::inputText(this, QStringLiteral("Quellnode"),
                                            QStringLiteral("Wprowadź kod:"), QString(), true);
    sendLine(code);
}

void TFormProgram::SendBtnClick()
{
    if (!connectionGuard())
        return; // the typed text stays for a later try
    const QString text = m_ui->ComboBox->currentText();
    m_link.send(Command::typedLine(text));
    if (!text.isEmpty())
        m_ui->ComboBox->addItem(text);
    m_ui->ComboBox->clearEditText();
    m_ui->ComboBox->setFocus();
}

void TFormProgram::ClearBtnClick()
{
    m_console.clear();
    m_ui->ComboBox->setFocus();
}

void TFormProgram::MenuItem7Click()
{
    m_console.clear();
}

void TFormProgram::MenuItem8Click()
{
    const QString fileName = QFileDialog::getSaveFileName(this);
    if (fileName.isEmpty())
        return;
    // Written aside and renamed into place: a failed save leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_console.data()) != m_console.size() ||
        !file.commit())
        throw OperationError(
            tr("Nie można zapisać pliku %1: %2").arg(fileName, file.errorString()));
}

void TFormProgram::MenuItem9Click()
{
    m_about->showAndRaise();
}

// Finds which of COM1..COM20 can be opened; the menu item that starts it is hidden.
void TFormProgram::MenuItem2Click()
{
    if (m_link.isOpen())
        return;
    for (int n = 1; n <= 20; ++n) {
        const QString name = QStringLiteral("COM%1").arg(n);
        if (!m_link.open(name))
            throw OperationError(m_link.errorString());
        m_link.close();
        QByteArray line = name.toUtf8() + ": otwarty\n";
        if (!m_console.isEmpty() && !m_console.data().endsWith('\n'))
            line.prepend('\n');
        m_console.append(line);
    }
}

void TFormProgram::PageControlChange(int index)
{
    switch (PageIndex(index)) {
    case PageIndex::ControlPanel:
        ReadSettingsProtect();
        m_ui->ControlPanel->odswiezClick();
        break;
    case PageIndex::EventsConfig:
    case PageIndex::Setting:
    case PageIndex::GsmConfiguration:
        ReadSettingsProtect();
        break;
    case PageIndex::NumbersSettings:
        sendGuarded(QStringLiteral("numread=1"));
        break;
    default:
        break;
    }
}

void TFormProgram::quickCommandClick(const QuickCommand &command)
{
    sendGuarded(QString::fromUtf8(command.command));
}

void TFormProgram::settingsresetClick()
{
    if (!connectionGuard())
        return;
    if (Dialogs::questionYesNo(
            this, QStringLiteral("Reset ustawień"),
            QStringLiteral("Czy na pewno chcesz przywrócić ustawienia fabryczne urządzenia?")))
        sendLine(QStringLiteral("settingsseret"));
}

void TFormProgram::LazSerialRxData(const QByteArray &chunk)
{
    m_console.append(chunk);
}

void TFormProgram::MemoChange()
{
    m_ui->Memo->followEnd();
    if (m_console.isEmpty())
        return;
    // Everything is decided from the text as it is now; the login below may open dialogs,
    // during which nothing more is received.
    const ReplyScanner::Result found = ReplyScanner::scan(m_console.bytes());
    if (found.loginPrompt)
        zalogujClick();
    if (found.settingsItems)
        applySettingsDump(*found.settingsItems);
    if (found.inputItems)
        m_ui->ControlPanel->showReading(InputReading::read(*found.inputItems));
    if (found.numberItems)
        m_ui->NumbersSettings->showNumbers(ReplyScanner::decodeItems(*found.numberItems));
}

// Stores the dump in the settings record and fills the GPRS, URL and delay fields, in this
// order; a missing entry stops it there with an error, as the controller's dump is then
// incomplete.
void TFormProgram::applySettingsDump(const QList<QByteArray> &items)
{
    const SettingsDump::Outcome outcome = SettingsDump::apply(m_settings, items);
    m_ui->GsmConfiguration->showGprsTexts(outcome.gprsTexts);
    if (outcome.failed())
        throw OperationError(outcome.errorText);
    if (outcome.urlText)
        m_ui->Setting->setUrlText(*outcome.urlText);
    if (outcome.delayText)
        m_ui->ControlPanel->setDelayText(*outcome.delayText);
}

void TFormProgram::deviceLost(const QString &reason)
{
    setStatus(false);
    ErrorHandler::show(this, tr("Utracono połączenie z urządzeniem %1 (%2). Port został "
                                "zamknięty; wszystko, co odebrano wcześniej, zostało w konsoli.")
                                 .arg(m_link.devicePath(), reason));
}
