// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "consolepage.h"

#include "ui_consolepage.h"

#include "gui/dialogs.h"
#include "gui/handlers.h"
#include "panels/panelcontext.h"
#include "protocol/quickcommands.h"

#include <QPushButton>

namespace {

// Ties the quick-command table to the form's buttons by object name: the constructor sets the tool
// tips, then attach() stores the context and connects the clicks. A click sends its entry's
// command through the context, and the factory reset first asks for confirmation.
QPushButton *buttonOf(const QWidget *page, const QuickCommand &command)
{
    // The search covers nested children too, so a button may sit in any container of the form.
    auto *button = page->findChild<QPushButton *>(QLatin1String(command.name));
    Q_ASSERT(button);
    return button;
}

} // namespace

ConsolePage::ConsolePage(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ConsolePage>())
{
    // Must run before the loop, which looks up the buttons created here.
    m_ui->setupUi(this);
    for (const QuickCommand &command : quickCommands())
        buttonOf(this, command)->setToolTip(command.hintText());
}

// Defaulted here, where Ui::ConsolePage is complete, as unique_ptr needs to delete it.
ConsolePage::~ConsolePage() = default;

void ConsolePage::attach(PanelContext *context)
{
    Q_ASSERT(context && !m_context);
    m_context = context;
    for (const QuickCommand &command : quickCommands()) {
        QPushButton *button = buttonOf(this, command);
        // Compares the text, not the pointers. The handlers below capture the table entry by
        // reference, so the table must outlive these connections.
        if (qstrcmp(command.name, FactoryResetButton) == 0)
            onSignal(button, &QPushButton::clicked, this,
                     [this, &command] { settingsresetClick(command); });
        else
            onSignal(button, &QPushButton::clicked, this,
                     [this, &command] { quickCommandClick(command); });
    }
}

void ConsolePage::quickCommandClick(const QuickCommand &command)
{
    m_context->sendGuarded(command.command);
}

// Asks first; the command is "settingsseret", as the controller spells it.
void ConsolePage::settingsresetClick(const QuickCommand &command)
{
    // Guarding first means a declined connection never brings up the reset question; plain
    // sendLine() then avoids a second guard.
    if (!m_context->connectionGuard())
        return;
    if (Dialogs::questionYesNo(
            m_context->dialogParent(), QStringLiteral("Reset ustawień"),
            QStringLiteral("Czy na pewno chcesz przywrócić ustawienia fabryczne urządzenia?")))
        m_context->sendLine(command.command);
}
