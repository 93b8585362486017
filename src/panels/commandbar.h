// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFrame>

#include <memory>

class PanelContext;
class QComboBox;

namespace Ui {
class CommandBar;
}

// The bottom bar under the console: the command line with its history, Wyślij, and the
// button that clears the console. A typed line goes out exactly as typed, ended by CR alone.
class CommandBar : public QFrame
{
    Q_OBJECT

public:
    explicit CommandBar(QWidget *parent = nullptr);
    ~CommandBar() override;

    // Called once by the window; the handlers are live from then on.
    void attach(PanelContext *context);

    // The Control panel's auto-refresh disables clearing: it would cut replies in half.
    void setClearEnabled(bool enabled);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sendTypedLine();
    void clearConsole();

    std::unique_ptr<Ui::CommandBar> m_ui;
    // The form's ComboBox: the line typed to the controller, with its history.
    QComboBox *m_commandLine = nullptr;
    PanelContext *m_context = nullptr;
};
