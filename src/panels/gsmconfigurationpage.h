// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/preset.h"

#include <QByteArray>
#include <QList>
#include <QWidget>

#include <array>
#include <memory>

namespace Ui {
class GsmConfigurationPage;
}
class PanelContext;

// The "Ustawienia GSM" page: the SIM card's PIN, the confirming SMS after reboot, on and off,
// GPRS start and stop and the GPRS access parameters; and the operator service codes of the
// top bar's "Kody operatora" button. Every sender runs the connection guard, asks for its
// input if it has any, and sends one command line. The page reads no replies: the window
// hands it the GPRS parts of each settings dump.
class GsmConfigurationPage : public QWidget
{
    Q_OBJECT

public:
    explicit GsmConfigurationPage(QWidget *parent = nullptr);
    ~GsmConfigurationPage() override;

    // Called once by the window before the page is used.
    void attach(PanelContext *context);

    // One part of the settings dump's GPRS value, in the dump's order: 0 access point
    // (EdAPN), 1 user name (EdUser), 2 password (EdPWD). Other parts are ignored. A field
    // still showing its part unchanged sends the part's own bytes.
    void setGprsPart(int part, const QByteArray &value);
    // The parts the dump had, from the first on; fields past the last part keep their text.
    void showGprsParts(const QList<QByteArray> &parts);

    // The top bar's cuds button: asks for an operator service code and sends it. The window
    // connects the button to it like any handler.
    void cudsClick();

private:
    void WprowadzPINClick();
    void BtConfirmClick();
    void confirmoffClick();
    void gprsstartClick();
    void gprsstopClick();
    void BtAPNClick();

    std::unique_ptr<Ui::GsmConfigurationPage> m_ui;
    PanelContext *m_context = nullptr;
    std::array<Preset, 3> m_gprs; // EdAPN, EdUser, EdPWD
};
