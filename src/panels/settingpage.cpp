// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settingpage.h"

#include "ui_settingpage.h"

#include "gui/dialogs.h"
#include "gui/handlers.h"
#include "panels/panelcontext.h"
#include "protocol/commands.h"
#include "replies/settings.h"

#include <QPushButton>

SettingPage::SettingPage(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::SettingPage>())
{
    m_ui->setupUi(this);
}

SettingPage::~SettingPage() = default;

void SettingPage::attach(PanelContext *context)
{
    m_context = context;

    onClicks(this, {
                       {m_ui->ZmienNazwe, &SettingPage::ZmienNazweClick},
                       {m_ui->ZmienKodAutoryzacji, &SettingPage::ZmienKodAutoryzacjiClick},
                       {m_ui->httpver10, &SettingPage::httpver10Click},
                       {m_ui->httpver11, &SettingPage::httpver11Click},
                       {m_ui->UstawURL, &SettingPage::UstawURLClick},
                       {m_ui->Bthttpautosend, &SettingPage::BthttpautosendClick},
                       {m_ui->reseton, &SettingPage::resetonClick},
                       {m_ui->resetoff, &SettingPage::resetoffClick},
                       {m_ui->BtUpgrade, &SettingPage::BtUpgradeClick},
                   });
}

void SettingPage::setUrl(const QByteArray &url)
{
    m_url = Preset::of(url);
    m_ui->EdURL->setText(m_url.shown);
}

void SettingPage::ZmienNazweClick()
{
    if (!m_context->connectionGuard())
        return;
    // Cancel returns the preset, so a cancelled dialog sends the current name again.
    const QByteArray name = Dialogs::inputBytes(m_context->dialogParent(), Dialogs::PageCaption,
                                                QStringLiteral("Wprowadź nazwę urządzenia:"),
                                                m_context->settings().view(SettingsField::NAME));
    m_context->sendLine(Commands::name(name));
}

void SettingPage::ZmienKodAutoryzacjiClick()
{
    if (!m_context->connectionGuard())
        return;
    QWidget *parent = m_context->dialogParent();
    // The second entry is asked for even when the first was cancelled. Cancel returns the
    // empty preset, so two cancels agree and send an empty code. The entries stay in locals
    // and the masked dialogs: a code is never shown, kept or logged.
    const QString code = Dialogs::inputText(parent, Dialogs::PageCaption,
                                            QStringLiteral("Wprowadź nowy kod:"), QString(), true);
    const QString again =
        Dialogs::inputText(parent, Dialogs::PageCaption,
                           QStringLiteral("Wprowadź ponownie nowy kod:"), QString(), true);
    // QString equality compares every UTF-16 unit, so letter case counts.
    if (code == again) {
        m_context->sendLine(Commands::code(code.toUtf8()));
        // Told at once: the controller's answer only shows in the console.
        Dialogs::notice(parent, QStringLiteral("Zmiana kodu powiodła się"));
    } else {
        Dialogs::notice(parent, QStringLiteral("Zmiana kodu nie powiodła się, hasła do siebie "
                                               "nie pasują\r\nProszę spróbować ponownie"));
    }
}

// The controller takes the digit of the minor version: 0 for HTTP 1.0, 1 for HTTP 1.1.
void SettingPage::httpver10Click()
{
    m_context->sendGuarded(Commands::httpVersion(0));
}

void SettingPage::httpver11Click()
{
    m_context->sendGuarded(Commands::httpVersion(1));
}

void SettingPage::UstawURLClick()
{
    if (m_context->connectionGuard())
        m_context->sendLine(Commands::httpUrl(m_url.outgoing(m_ui->EdURL->text())));
}

void SettingPage::BthttpautosendClick()
{
    if (!m_context->connectionGuard())
        return;
    // The period in seconds goes out as typed; 0 turns automatic sending off.
    const QString period =
        Dialogs::inputText(m_context->dialogParent(), Dialogs::PageCaption,
                           QStringLiteral("Wprowadź co jaki czas (s) będą wysyłane dane.\r\n"
                                          "Cyfra 0 wyłącza automatyczne wysyłanie:"),
                           QString());
    m_context->sendLine(Commands::httpAutoSend(period.toUtf8()));
}

// The factory reset happens at the controller's next restart; both choices go out unasked.
void SettingPage::resetonClick()
{
    m_context->sendGuarded(Commands::settingsResetOnRestart(true));
}

void SettingPage::resetoffClick()
{
    m_context->sendGuarded(Commands::settingsResetOnRestart(false));
}

// Only switches the controller over: the upgrade itself is done by a separate tool, and the
// port stays open until the user closes it.
void SettingPage::BtUpgradeClick()
{
    m_context->sendGuarded(Commands::upgrade());
}
