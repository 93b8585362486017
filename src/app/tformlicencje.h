// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TFormLicencje;
}

// The About window: who made the tool and the licences of what it is built with. Created
// hidden with the main window and only shown and hidden after that.
class TFormLicencje : public QWidget
{
    Q_OBJECT

public:
    explicit TFormLicencje(QWidget *parent = nullptr);
    ~TFormLicencje() override;

    // Shows the window without making it modal, or brings it to the front when it is open.
    void showAndRaise();

private:
    void BtnZamknijBibliotekiClick();

    std::unique_ptr<Ui::TFormLicencje> m_ui;
    bool m_placed = false;
};
