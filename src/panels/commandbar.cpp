// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commandbar.h"

#include "ui_commandbar.h"

#include "gui/handlers.h"
#include "panels/panelcontext.h"
#include "protocol/command.h"

#include <QKeyEvent>
#include <QLineEdit>

CommandBar::CommandBar(QWidget *parent) : QFrame(parent), m_ui(std::make_unique<Ui::CommandBar>())
{
    m_ui->setupUi(this);
    m_commandLine = m_ui->ComboBox;
    // A line goes out exactly as typed: no inline completion from the history, which would
    // turn "on=1" into an earlier "on=1,2". Earlier lines stay in the drop-down.
    m_commandLine->setCompleter(nullptr);
    // The line edit fills its own background, the field's white that the combo box would paint
    // beneath it, so a key or the caret's blink repaints the line edit alone: drawn through,
    // every key would repaint the combo box's frame and button, and the window behind them.
    m_commandLine->lineEdit()->setAutoFillBackground(true);
}

CommandBar::~CommandBar() = default;

void CommandBar::attach(PanelContext *context)
{
    Q_ASSERT(context && !m_context);
    m_context = context;
    onSignal(m_ui->SendBtn, &QPushButton::clicked, this, [this] { sendTypedLine(); });
    onSignal(m_ui->ClearBtn, &QPushButton::clicked, this, [this] { clearConsole(); });
    // Enter in the command line presses Wyślij. The keyboard focus sits on
    // the combo box itself, which hands keys to its line edit by a direct call, past any filter
    // there; so the key is taken at the combo box, before Qt's own Return handling could add a
    // history entry of its own. The line edit is watched too, for focus given to it directly.
    m_commandLine->installEventFilter(this);
    m_commandLine->lineEdit()->installEventFilter(this);
}

void CommandBar::setClearEnabled(bool enabled)
{
    m_ui->ClearBtn->setEnabled(enabled);
}

bool CommandBar::eventFilter(QObject *watched, QEvent *event)
{
    const bool commandLine = watched == m_commandLine || watched == m_commandLine->lineEdit();
    if (commandLine && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_ui->SendBtn->click();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void CommandBar::sendTypedLine()
{
    if (!m_context->connectionGuard())
        return; // the typed text stays for a later try
    const QString text = m_commandLine->currentText();
    m_context->writeLine(Command::typedLine(text));
    if (!text.isEmpty())
        m_commandLine->addItem(text);
    m_commandLine->clearEditText();
    m_commandLine->setFocus();
}

void CommandBar::clearConsole()
{
    m_context->clearConsole();
    m_commandLine->setFocus();
}
