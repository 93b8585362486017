#include "gsmconfigurationpage.h"

#include "ui_gsmconfigurationpage.h"

#include "app/dialogs.h"
#include "app/errorhandler.h"
#include "panels/panelcontext.h"
#include "replies/settings.h"

#include <QPushButton>

#include <iterator>

namespace {

const QString Caption = QStringLiteral("Quellnode Tools");
const QString Quote = QStringLiteral("\"");
const QString Separator = QStringLiteral("\",\"");

} // namespace

GsmConfigurationPage::GsmConfigurationPage(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::GsmConfigurationPage>())
{
    m_ui->setupUi(this);
}

GsmConfigurationPage::~GsmConfigurationPage() = default;

void GsmConfigurationPage::attach(PanelContext *context)
{
    m_context = context;

    using Handler = void (GsmConfigurationPage::*)();
    const struct
    {
        QPushButton *button;
        Handler handler;
    } clicks[] = {
        {m_ui->WprowadzPIN, &GsmConfigurationPage::WprowadzPINClick},
        {m_ui->BtConfirm, &GsmConfigurationPage::BtConfirmClick},
        {m_ui->confirmoff, &GsmConfigurationPage::confirmoffClick},
        {m_ui->gprsstart, &GsmConfigurationPage::gprsstartClick},
        {m_ui->gprsstop, &GsmConfigurationPage::gprsstopClick},
        {m_ui->BtAPN, &GsmConfigurationPage::BtAPNClick},
    };
    for (const auto &click : clicks) {
        const Handler handler = click.handler;
        connect(click.button, &QPushButton::clicked, this,
                [this, handler] { runHandler(handler); });
    }
}

void GsmConfigurationPage::runHandler(void (GsmConfigurationPage::*handler)())
{
    // A failed open in the guard ends the handler with an error box, never inside Qt's code.
    ErrorHandler::run(m_context->dialogParent(), [this, handler] { (this->*handler)(); });
}

void GsmConfigurationPage::setGprsText(int part, const QString &text)
{
    QLineEdit *const fields[] = {m_ui->EdAPN, m_ui->EdUser, m_ui->EdPWD};
    if (part >= 0 && part < int(std::size(fields)))
        fields[part]->setText(text);
}

void GsmConfigurationPage::showGprsTexts(const QStringList &texts)
{
    for (int part = 0; part < texts.size(); ++part)
        setGprsText(part, texts.at(part));
}

void GsmConfigurationPage::sendGuarded(const QString &command)
{
    if (m_context->connectionGuard())
        m_context->sendLine(command);
}

void GsmConfigurationPage::WprowadzPINClick()
{
    if (!m_context->connectionGuard())
        return;
    // Masked, preset included; Cancel returns the preset, so the current PIN goes out again.
    const QString pin =
        Dialogs::inputText(m_context->dialogParent(), Caption, QStringLiteral("Wprowadź PIN:"),
                           m_context->settings().text(SettingsField::PIN), true);
    m_context->sendLine(QStringLiteral("pin=") + pin);
}

// confirm=1: the controller answers reboot, on and off with a confirming SMS.
void GsmConfigurationPage::BtConfirmClick()
{
    sendGuarded(QStringLiteral("confirm=1"));
}

void GsmConfigurationPage::confirmoffClick()
{
    sendGuarded(QStringLiteral("confirm=0"));
}

void GsmConfigurationPage::gprsstartClick()
{
    sendGuarded(QStringLiteral("gprsstart"));
}

void GsmConfigurationPage::gprsstopClick()
{
    sendGuarded(QStringLiteral("gprsstop"));
}

void GsmConfigurationPage::BtAPNClick()
{
    if (!m_context->connectionGuard())
        return;
    // The controller's order is access point, user name, password, although the password field
    // sits between the other two on the page. Quotes and commas inside a value go out as they
    // are: the controller's format has no escapes.
    m_context->sendLine(QStringLiteral("gprsapn=") + Quote + m_ui->EdAPN->text() + Separator +
                        m_ui->EdUser->text() + Separator + m_ui->EdPWD->text() + Quote);
}

void GsmConfigurationPage::cudsClick()
{
    runHandler(&GsmConfigurationPage::sendOperatorCode);
}

void GsmConfigurationPage::sendOperatorCode()
{
    if (!m_context->connectionGuard())
        return;
    const QString code = Dialogs::inputText(m_context->dialogParent(), Caption,
                                            QStringLiteral("Wprowadź tekst SMS:"), QString());
    // Cancel returns the empty preset: nothing to send, and nothing is said.
    if (!code.isEmpty())
        m_context->sendLine(QStringLiteral("cusd=") + code);
}
