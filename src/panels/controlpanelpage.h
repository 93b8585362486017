// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/preset.h"
#include "replies/inputreading.h"

#include <QWidget>

#include <array>
#include <memory>

class PanelContext;
class QCheckBox;
class QTimer;

namespace Ui {
class ControlPanelPage;
}

// The Control panel (page 0): switches the five outputs, reboots a set of them after a delay,
// drives the INP4D pulse counter and shows the sensor table. The page only sends; the reply
// scanner's results come back through showReading() and setDelayText(), which the window
// calls, and never send anything themselves.
class ControlPanelPage : public QWidget
{
    Q_OBJECT

public:
    explicit ControlPanelPage(QWidget *parent = nullptr);
    ~ControlPanelPage() override;

    // Called once by the window; the handlers are live from then on.
    void attach(PanelContext *context);

    // An input reading: fills the 29 value cells of StringGrid1 and sets the CheckOUT ticks.
    // Sends nothing, whatever the ticks were before.
    void showReading(const InputReading::Outcome &reading);

    // EdTime1, the reboot delay in seconds as free text. The settings dump overwrites it;
    // the Numbers page's incoming-call reaction reads it through the window. delay() is what
    // goes out: the dump's own bytes while the field shows them unchanged.
    void setDelay(const QByteArray &delay);
    QByteArray delay() const;

    // The refresh: the guard, then "inpread". The window calls it when this page is selected;
    // an OperationError from the guard reaches the caller.
    void odswiezClick();

private:
    void CheckOUTItemClick(int index);
    void BtRebootClick();
    void BtINP4CONClick();
    void inp4conResetClick();
    void AutoRefreshChange();
    void TimerAutoRefreshTimer();

    std::unique_ptr<Ui::ControlPanelPage> m_ui;
    std::array<QCheckBox *, InputReading::OutputCount> m_outputs{};
    QTimer *m_autoRefreshTimer = nullptr;
    PanelContext *m_context = nullptr;
    Preset m_delay;
    // True while a tick's click of odswiez runs (its guard question may be on the screen).
    // Qt does not re-enter a timer's slot for that same timer, but the tick must not rely on
    // it: a tick arriving meanwhile is dropped so that questions never pile up.
    bool m_tickRefreshing = false;
};
