// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/preset.h"

#include <QButtonGroup>
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QWidget>

#include <array>
#include <memory>

class PanelContext;
class QCheckBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace Ui {
class EventsConfigPage;
}

// The "Configuracja Zdarzeń" page: what the controller reports by SMS and when. It sends the
// supply-voltage threshold, hysteresis and monitoring switch, the SMS texts for the supply
// voltage and the logic inputs, and which logic inputs are active high and monitored.
//
// The two text editors show the controller's stored texts from Settings only when the user
// picks a radio choice; a later settings dump does not change what a memo holds. So the window
// has nothing to call after a dump: attach() is the whole interface.
class EventsConfigPage : public QWidget
{
    Q_OBJECT

public:
    explicit EventsConfigPage(QWidget *parent = nullptr);
    ~EventsConfigPage() override;

    // Connects the controls; the page sends nothing before it is attached.
    void attach(PanelContext *context);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One of the two notification editors: list, radio group, memo and save button.
    // It is locked (memo and save button disabled) until its list is clicked, and locked
    // again after a successful save.
    struct NotificationEditor
    {
        QListWidget *list;
        QButtonGroup *choices; // ids 0 and 1 in item order; -1 while nothing is chosen
        QPlainTextEdit *memo;
        QPushButton *save;
        // Commands::analogNotification or Commands::inputNotification.
        QByteArray (*command)(int item, int choice, QByteArrayView text);
        int listBase; // added to the list's item index to give the command's number
        // The stored text last shown in the memo, as the memo holds it; saved unchanged, it
        // goes out as the stored bytes.
        Preset preset;
    };

    // A check group of the four logic inputs and the commands that carry its ticked and
    // unticked items (Commands::activeLevels or Commands::monitoring).
    struct InputGroupCommand
    {
        std::array<QCheckBox *, 4> items;
        QList<QByteArray> (*commands)(const QList<bool> &ticked);
    };

    void BtVINClick();
    void BtHisClick();
    void vinmononClick();
    void vinmonoffClick();
    void ListBox1Click();
    void RadioGroup1Click();
    void BtDesanalogClick();
    void ListBox2Click();
    void RadioGroup2Click();
    void BtDesinpdClick();
    void downinpdClick();
    void Button1Click();

    void askAndSend(const QString &prompt, QByteArray (*command)(QByteArrayView value));
    static void unlock(const NotificationEditor &editor);
    static void showStoredText(NotificationEditor &editor, const QByteArray &stored);
    void saveNotification(const NotificationEditor &editor);
    void sendInputGroup(const InputGroupCommand &group);

    std::unique_ptr<Ui::EventsConfigPage> m_ui;
    QButtonGroup m_radioGroup1;
    QButtonGroup m_radioGroup2;
    NotificationEditor m_analogEditor{};
    NotificationEditor m_inputEditor{};
    InputGroupCommand m_activeLevel{};
    InputGroupCommand m_monitoring{};
    PanelContext *m_context = nullptr;
};
