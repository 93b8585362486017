// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/preset.h"
#include "protocol/commands.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>

class PanelContext;
class QCheckBox;
class QRadioButton;

namespace Ui {
class NumbersSettingsPage;
}

// The Numbers page (page 5): edits one slot of the controller's phone-number list, the count
// of notified numbers and the reaction to an incoming call. The list itself is filled by the
// reply scanner through showNumbers(); nothing on the page reads replies.
class NumbersSettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit NumbersSettingsPage(QWidget *parent = nullptr);
    ~NumbersSettingsPage() override;

    // Called once by the window; the handlers are live from then on.
    void attach(PanelContext *context);

    // The number list: entry i stands for slot i + 1 (an empty slot is a single blank).
    // Replaces the list; afterwards no entry is selected. An entry taken into Edit1 and sent
    // back unchanged goes out as its own bytes.
    void showNumbers(const QList<QByteArray> &entries);
    // The entries of the last number list, as the controller sent them.
    QList<QByteArray> entries() const;

private:
    static constexpr int OutputCount = 5;

    using CallReaction = Commands::CallReaction;

    void EdytujNumerClick();
    void ZapiszNumerClick();
    void Edit1KeyPress();
    void IloscNumerowClick();
    void OUTxItemClick(int index);
    void ZastosujClick();

    int selectedEntry() const;

    std::unique_ptr<Ui::NumbersSettingsPage> m_ui;
    std::array<QCheckBox *, OutputCount> m_outputs{};
    std::array<std::pair<QRadioButton *, CallReaction>, 3> m_reactions{};
    PanelContext *m_context = nullptr;
    QList<Preset> m_numbers;
    Preset m_edited; // the entry last taken into Edit1
    // The last complete call command built by Zastosuj, kept for the whole run: a press
    // with incomplete choices sends it again.
    QByteArray m_callStr;
};
