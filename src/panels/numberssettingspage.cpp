// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "numberssettingspage.h"

#include "indexlist.h"
#include "stickyselection.h"

#include "ui_numberssettingspage.h"

#include "gui/dialogs.h"
#include "gui/handlers.h"
#include "panels/panelcontext.h"
#include "replies/settings.h"

#include <QCheckBox>
#include <QRadioButton>

NumbersSettingsPage::NumbersSettingsPage(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::NumbersSettingsPage>())
{
    m_ui->setupUi(this);
    StickySelection::install(m_ui->ListBoxNumRead1);
    m_outputs = {m_ui->OUTxItem0, m_ui->OUTxItem1, m_ui->OUTxItem2, m_ui->OUTxItem3,
                 m_ui->OUTxItem4};
    m_reactions = {{{m_ui->callItem0, CallReaction::Reboot},
                    {m_ui->callItem1, CallReaction::On},
                    {m_ui->callItem2, CallReaction::Off}}};
}

NumbersSettingsPage::~NumbersSettingsPage() = default;

void NumbersSettingsPage::attach(PanelContext *context)
{
    Q_ASSERT(context && !m_context);
    m_context = context;

    onSignal(m_ui->EdytujNumer, &QPushButton::clicked, this, [this] { EdytujNumerClick(); });
    onSignal(m_ui->ZapiszNumer, &QPushButton::clicked, this, [this] { ZapiszNumerClick(); });
    // Enter in Edit1 saves even while ZapiszNumer is disabled.
    onSignal(m_ui->Edit1, &QLineEdit::returnPressed, this, [this] { Edit1KeyPress(); });
    onSignal(m_ui->IloscNumerow, &QPushButton::clicked, this, [this] { IloscNumerowClick(); });
    for (std::size_t i = 0; i < m_outputs.size(); ++i)
        onSignal(m_outputs[i], &QCheckBox::clicked, this, [this, i] { OUTxItemClick(int(i)); });
    onSignal(m_ui->Zastosuj, &QPushButton::clicked, this, [this] { ZastosujClick(); });
}

void NumbersSettingsPage::showNumbers(const QList<QByteArray> &entries)
{
    m_numbers.clear();
    QStringList shown;
    for (const QByteArray &entry : entries) {
        m_numbers.append(Preset::of(entry));
        shown.append(m_numbers.last().shown);
    }
    m_ui->ListBoxNumRead1->clear();
    m_ui->ListBoxNumRead1->addItems(shown);
    m_ui->ListBoxNumRead1->setCurrentRow(-1);
}

QList<QByteArray> NumbersSettingsPage::entries() const
{
    QList<QByteArray> bytes;
    for (const Preset &entry : m_numbers)
        bytes.append(entry.bytes);
    return bytes;
}

int NumbersSettingsPage::selectedEntry() const
{
    const QList<QListWidgetItem *> selected = m_ui->ListBoxNumRead1->selectedItems();
    return selected.isEmpty() ? -1 : m_ui->ListBoxNumRead1->row(selected.first());
}

void NumbersSettingsPage::EdytujNumerClick()
{
    // With nothing selected there is nothing to edit; the field keeps what it holds.
    const int entry = selectedEntry();
    if (entry < 0)
        return;
    m_edited = m_numbers.value(entry);
    m_ui->Edit1->setText(m_edited.shown);
    m_ui->ZapiszNumer->setEnabled(true);
    m_ui->Edit1->setFocus();
}

void NumbersSettingsPage::ZapiszNumerClick()
{
    if (m_ui->Edit1->text().isEmpty()) {
        Dialogs::notice(m_context->dialogParent(), QStringLiteral("Nie wprowadzono numeru."));
        return;
    }
    if (!m_context->connectionGuard())
        return;
    // No selection gives slot 0; the controller decides what to make of it.
    m_context->sendLine(
        Commands::number(selectedEntry() + 1, m_edited.outgoing(m_ui->Edit1->text())));
    // The page change of the active (this) page asks for the list again.
    m_context->requestActivePageData();
    m_ui->Edit1->clear();
    m_ui->ZapiszNumer->setEnabled(false);
}

void NumbersSettingsPage::Edit1KeyPress()
{
    ZapiszNumerClick();
    m_ui->ListBoxNumRead1->setFocus();
}

void NumbersSettingsPage::IloscNumerowClick()
{
    if (!m_context->connectionGuard())
        return;
    // Cancel gives back the preset, the controller's current count, which is then sent.
    const QByteArray count =
        Dialogs::inputBytes(m_context->dialogParent(), QStringLiteral("Quellnode"),
                            QStringLiteral("Wprowadź ilość numerów od 1 do 4:"),
                            m_context->settings().view(SettingsField::ACNUMBER));
    m_context->sendLine(Commands::notifiedCount(count));
}

void NumbersSettingsPage::OUTxItemClick(int /*index*/)
{
    // Any click, ticking or unticking, makes the reaction worth applying; it stays enabled.
    m_ui->Zastosuj->setEnabled(true);
}

void NumbersSettingsPage::ZastosujClick()
{
    if (!m_context->connectionGuard())
        return;
    for (const auto &[radio, reaction] : m_reactions) {
        if (!radio->isChecked())
            continue;
        // Without a ticked output, or a reboot without a delay, the command is incomplete.
        const QByteArray command =
            Commands::callReaction(reaction, tickedIndices(m_outputs), m_context->rebootDelay());
        if (!command.isEmpty())
            m_callStr = command;
        break;
    }
    // Incomplete choices leave the last complete command in place, which goes out again.
    if (!m_callStr.isEmpty())
        m_context->sendLine(m_callStr);
}
