// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

#include <memory>

class PanelContext;
struct QuickCommand;

namespace Ui {
class ConsolePage;
}

// The Console page (page 6): the 37 quick-command buttons, each sending one fixed query
// through the connection guard. Their commands and hints come from the quick-command table;
// the factory reset asks before it sends.
class ConsolePage : public QWidget
{
    Q_OBJECT

public:
    explicit ConsolePage(QWidget *parent = nullptr);
    ~ConsolePage() override;

    // Called once by the window; the handlers are live from then on.
    void attach(PanelContext *context);

private:
    void quickCommandClick(const QuickCommand &command);
    void settingsresetClick(const QuickCommand &command);

    std::unique_ptr<Ui::ConsolePage> m_ui;
    PanelContext *m_context = nullptr;
};
