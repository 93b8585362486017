// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controlpanelpage.h"

#include "indexlist.h"

#include "ui_controlpanelpage.h"

#include "gui/dialogs.h"
#include "gui/handlers.h"
#include "panels/panelcontext.h"
#include "protocol/commands.h"

#include <QCheckBox>
#include <QScopedValueRollback>
#include <QStringList>
#include <QTimer>

namespace {

constexpr int AutoRefreshIntervalMs = 1000;

// StringGrid1: row 0 and column 0 are fixed (headings), the rest are the table's cells.
constexpr int GridFixedRow = 0;
constexpr int GridFixedColumn = 0;
constexpr std::array<int, 6> GridColumnWidths = {87, 57, 43, 54, 43, 64};

} // namespace

ControlPanelPage::ControlPanelPage(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ControlPanelPage>())
{
    m_ui->setupUi(this);
    m_outputs = {m_ui->CheckOUTItem0, m_ui->CheckOUTItem1, m_ui->CheckOUTItem2, m_ui->CheckOUTItem3,
                 m_ui->CheckOUTItem4};

    QTableWidget *grid = m_ui->StringGrid1;
    for (std::size_t column = 0; column < GridColumnWidths.size(); ++column)
        grid->setColumnWidth(int(column), GridColumnWidths[column]);
    // Every cell gets an item so that the scanner only sets texts. The fixed row and column
    // look like headings and cannot be selected; no cell can be edited.
    const QBrush fixedBackground = palette().button();
    for (int row = 0; row < grid->rowCount(); ++row) {
        for (int column = 0; column < grid->columnCount(); ++column) {
            QTableWidgetItem *item = grid->item(row, column);
            if (!item) {
                item = new QTableWidgetItem;
                grid->setItem(row, column, item);
            }
            if (row == GridFixedRow || column == GridFixedColumn) {
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(fixedBackground);
            } else {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            }
        }
    }

    // The auto-refresh timer belongs to the page; it starts disabled.
    m_autoRefreshTimer = new QTimer(this);
    m_autoRefreshTimer->setObjectName(QStringLiteral("TimerAutoRefresh"));
    m_autoRefreshTimer->setInterval(AutoRefreshIntervalMs);
}

ControlPanelPage::~ControlPanelPage() = default;

void ControlPanelPage::attach(PanelContext *context)
{
    Q_ASSERT(context && !m_context);
    m_context = context;

    for (std::size_t i = 0; i < m_outputs.size(); ++i) {
        // clicked, not toggled: showReading() sets the ticks too and must send nothing.
        onSignal(m_outputs[i], &QCheckBox::clicked, this, [this, i] { CheckOUTItemClick(int(i)); });
    }
    onSignal(m_ui->BtReboot, &QPushButton::clicked, this, [this] { BtRebootClick(); });
    onSignal(m_ui->BtINP4CON, &QPushButton::clicked, this, [this] { BtINP4CONClick(); });
    onSignal(m_ui->inp4conReset, &QPushButton::clicked, this, [this] { inp4conResetClick(); });
    onSignal(m_ui->odswiez, &QPushButton::clicked, this, [this] { odswiezClick(); });
    onSignal(m_ui->AutoRefresh, &QCheckBox::toggled, this, [this] { AutoRefreshChange(); });
    onSignal(m_autoRefreshTimer, &QTimer::timeout, this, [this] { TimerAutoRefreshTimer(); });
    // remountson and remountsoff have no action: the controller has no command for them.
}

void ControlPanelPage::showReading(const InputReading::Outcome &reading)
{
    for (std::size_t i = 0; i < InputReading::SensorCells.size(); ++i) {
        const InputReading::SensorCell &cell = InputReading::SensorCells[i];
        m_ui->StringGrid1->item(cell.row, cell.column)->setText(reading.cellTexts[i]);
    }
    for (std::size_t k = 0; k < m_outputs.size(); ++k)
        m_outputs[k]->setChecked(reading.outputOn[k]);
}

void ControlPanelPage::setDelay(const QByteArray &delay)
{
    m_delay = Preset::of(delay);
    m_ui->EdTime1->setText(m_delay.shown);
}

QByteArray ControlPanelPage::delay() const
{
    return m_delay.outgoing(m_ui->EdTime1->text());
}

void ControlPanelPage::CheckOUTItemClick(int index)
{
    // A declined guard leaves the item as the click left it.
    if (!m_context->connectionGuard())
        return;
    m_context->sendLine(Commands::setOutput(index, m_outputs[std::size_t(index)]->isChecked()));
    // Ask for the new states at once; the answer sets the ticks again.
    odswiezClick();
}

void ControlPanelPage::BtRebootClick()
{
    if (!m_context->connectionGuard())
        return;
    const QList<int> outputs = tickedIndices(m_outputs);
    if (outputs.isEmpty()) {
        Dialogs::notice(m_context->dialogParent(), QStringLiteral("Nothing to do."));
        return;
    }
    // The delay goes out exactly as typed; an empty field means the controller's default.
    m_context->sendLine(Commands::reboot(outputs, delay()));
}

void ControlPanelPage::BtINP4CONClick()
{
    m_context->sendGuarded(Commands::pulseCounter(true));
}

void ControlPanelPage::inp4conResetClick()
{
    m_context->sendGuarded(Commands::pulseCounter(false));
}

void ControlPanelPage::odswiezClick()
{
    m_context->sendGuarded(Commands::readInputs());
}

void ControlPanelPage::AutoRefreshChange()
{
    // Declined: the box keeps its new state while timer and ClearBtn stay as they were, until
    // the next change made with the port open brings them into line.
    if (!m_context->connectionGuard())
        return;
    const bool on = m_ui->AutoRefresh->isChecked();
    if (on)
        m_autoRefreshTimer->start();
    else
        m_autoRefreshTimer->stop();
    // Clearing the console under a running refresh would cut replies in half.
    m_context->setClearButtonEnabled(!on);
}

void ControlPanelPage::TimerAutoRefreshTimer()
{
    if (!m_ui->AutoRefresh->isChecked())
        return;
    if (m_context->activePageIndex() != int(PageIndex::ControlPanel))
        return;
    // With the port closed every tick would ask to connect; while one question is open (from
    // an earlier tick or from anywhere else) the tick is dropped instead of stacking another.
    if (m_context->isAskingToConnect() || m_tickRefreshing)
        return;
    // A profile run holds the line: the tick waits for its end.
    if (m_context->isLineHeld())
        return;
    const QScopedValueRollback<bool> refreshing(m_tickRefreshing, true);
    m_ui->odswiez->click();
}
