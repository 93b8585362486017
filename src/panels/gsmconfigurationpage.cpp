// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gsmconfigurationpage.h"

#include "ui_gsmconfigurationpage.h"

#include "gui/dialogs.h"
#include "gui/handlers.h"
#include "panels/panelcontext.h"
#include "protocol/commands.h"
#include "replies/settings.h"

#include <QPushButton>

#include <iterator>

GsmConfigurationPage::GsmConfigurationPage(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::GsmConfigurationPage>())
{
    m_ui->setupUi(this);
}

GsmConfigurationPage::~GsmConfigurationPage() = default;

void GsmConfigurationPage::attach(PanelContext *context)
{
    m_context = context;

    onClicks(this, {
                       {m_ui->WprowadzPIN, &GsmConfigurationPage::WprowadzPINClick},
                       {m_ui->BtConfirm, &GsmConfigurationPage::BtConfirmClick},
                       {m_ui->confirmoff, &GsmConfigurationPage::confirmoffClick},
                       {m_ui->gprsstart, &GsmConfigurationPage::gprsstartClick},
                       {m_ui->gprsstop, &GsmConfigurationPage::gprsstopClick},
                       {m_ui->BtAPN, &GsmConfigurationPage::BtAPNClick},
                   });
}

void GsmConfigurationPage::setGprsPart(int part, const QByteArray &value)
{
    QLineEdit *const fields[] = {m_ui->EdAPN, m_ui->EdUser, m_ui->EdPWD};
    if (part < 0 || part >= int(std::size(fields)))
        return;
    m_gprs[std::size_t(part)] = Preset::of(value);
    fields[part]->setText(m_gprs[std::size_t(part)].shown);
}

void GsmConfigurationPage::showGprsParts(const QList<QByteArray> &parts)
{
    for (int part = 0; part < parts.size(); ++part)
        setGprsPart(part, parts.at(part));
}

void GsmConfigurationPage::WprowadzPINClick()
{
    if (!m_context->connectionGuard())
        return;
    // Masked, preset included; Cancel returns the preset, so the current PIN goes out again.
    const QByteArray pin = Dialogs::inputBytes(
        m_context->dialogParent(), Dialogs::PageCaption, QStringLiteral("Wprowadź PIN:"),
        m_context->settings().view(SettingsField::PIN), true);
    m_context->sendLine(Commands::pin(pin));
}

// confirm=1: the controller answers reboot, on and off with a confirming SMS.
void GsmConfigurationPage::BtConfirmClick()
{
    m_context->sendGuarded(Commands::confirmations(true));
}

void GsmConfigurationPage::confirmoffClick()
{
    m_context->sendGuarded(Commands::confirmations(false));
}

void GsmConfigurationPage::gprsstartClick()
{
    m_context->sendGuarded(Commands::gprsStart());
}

void GsmConfigurationPage::gprsstopClick()
{
    m_context->sendGuarded(Commands::gprsStop());
}

void GsmConfigurationPage::BtAPNClick()
{
    if (!m_context->connectionGuard())
        return;
    // The controller's order is access point, user name, password, although the password field
    // sits between the other two on the page. Quotes and commas inside a value go out as they
    // are: the controller's format has no escapes.
    m_context->sendLine(Commands::gprsAccess(m_gprs[0].outgoing(m_ui->EdAPN->text()),
                                             m_gprs[1].outgoing(m_ui->EdUser->text()),
                                             m_gprs[2].outgoing(m_ui->EdPWD->text())));
}

void GsmConfigurationPage::cudsClick()
{
    if (!m_context->connectionGuard())
        return;
    const QString code = Dialogs::inputText(m_context->dialogParent(), Dialogs::PageCaption,
                                            QStringLiteral("Wprowadź tekst SMS:"), QString());
    // Cancel returns the empty preset: nothing to send, and nothing is said.
    if (!code.isEmpty())
        m_context->sendLine(Commands::operatorCode(code.toUtf8()));
}
