// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/preset.h"

#include <QWidget>

#include <memory>

namespace Ui {
class SettingPage;
}
class PanelContext;

// The "Ustawienia ogólne" page: the controller's name and authorization code, its HTTP client
// (protocol version, URL, automatic sending), the factory reset at the next restart and the
// switch into upgrade mode. Every button runs the connection guard, asks for its input if it
// has any, and sends one command line. The page reads no replies: the window hands it the
// URL of each settings dump.
class SettingPage : public QWidget
{
    Q_OBJECT

public:
    explicit SettingPage(QWidget *parent = nullptr);
    ~SettingPage() override;

    // Called once by the window before the page is used.
    void attach(PanelContext *context);

    // The URL of the latest settings dump replaces whatever the user typed into EdURL.
    // EdURL, from the settings dump; sent back as these bytes while it shows them unchanged.
    void setUrl(const QByteArray &url);

private:
    void ZmienNazweClick();
    void ZmienKodAutoryzacjiClick();
    void httpver10Click();
    void httpver11Click();
    void UstawURLClick();
    void BthttpautosendClick();
    void resetonClick();
    void resetoffClick();
    void BtUpgradeClick();

    // The guard, then one fixed command.

    std::unique_ptr<Ui::SettingPage> m_ui;
    PanelContext *m_context = nullptr;
    Preset m_url;
};
