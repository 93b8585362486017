// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "eventsconfigpage.h"

#include "indexlist.h"
#include "stickyselection.h"

#include "ui_eventsconfigpage.h"

#include "gui/dialogs.h"
#include "gui/handlers.h"
#include "panels/panelcontext.h"
#include "protocol/commands.h"
#include "replies/settings.h"

#include <QEvent>
#include <QTextDocument>

namespace {

const QString NoTextMessage = QStringLiteral("Nie wprowadzono tresci.");

// MemoDesanalog: the radio choice alone picks the text (the list has the one item "1 - Vin").
constexpr std::array<SettingsField, 2> VinTexts = {SettingsField::VIN_UP, SettingsField::VIN_DOWN};

// MemoDesinpd: [ListBox2 row, INP1D to INP4D][RadioGroup2 choice, high or low].
constexpr std::array<std::array<SettingsField, 2>, 4> InputTexts = {{
    {SettingsField::INPD1DES_H, SettingsField::INPD1DES_L},
    {SettingsField::INPD2DES_H, SettingsField::INPD2DES_L},
    {SettingsField::INPD3DES_H, SettingsField::INPD3DES_L},
    {SettingsField::INPD4DES_H, SettingsField::INPD4DES_L},
}};

// The selected item, -1 when none is. The current row is not used: a list that gets the
// focus by the keyboard has a current row without anything being selected.
int selectedRow(const QListWidget *list)
{
    const QList<QListWidgetItem *> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.constFirst());
}

// The memo's text as the controller gets it: each line break becomes CR LF inside the one
// command line. The raw text is read because toPlainText() would turn non-breaking spaces
// into blanks, and the user's text goes out unchanged.
QString memoText(const QPlainTextEdit *memo)
{
    QString text = memo->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n")); // Shift+Enter
    return text;
}

} // namespace

EventsConfigPage::EventsConfigPage(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::EventsConfigPage>())
{
    m_ui->setupUi(this);
    StickySelection::install(m_ui->ListBox1);
    StickySelection::install(m_ui->ListBox2);

    // vinmonon keeps its hint text but never shows it; vinmonoff shows its own.
    m_ui->vinmonon->installEventFilter(this);

    m_radioGroup1.addButton(m_ui->RadioGroup1_0, 0);
    m_radioGroup1.addButton(m_ui->RadioGroup1_1, 1);
    m_radioGroup2.addButton(m_ui->RadioGroup2_0, 0);
    m_radioGroup2.addButton(m_ui->RadioGroup2_1, 1);

    // "desanalog=" counts the supply voltage from 0 (-1 with nothing selected) although its
    // item reads "1 - Vin"; "desinpd=" counts the inputs from 1 (0 with nothing selected).
    m_analogEditor = {m_ui->ListBox1,
                      &m_radioGroup1,
                      m_ui->MemoDesanalog,
                      m_ui->BtDesanalog,
                      &Commands::analogNotification,
                      0,
                      {}};
    m_inputEditor = {m_ui->ListBox2,
                     &m_radioGroup2,
                     m_ui->MemoDesinpd,
                     m_ui->BtDesinpd,
                     &Commands::inputNotification,
                     1,
                     {}};

    m_activeLevel = {{m_ui->UpDownPD_0, m_ui->UpDownPD_1, m_ui->UpDownPD_2, m_ui->UpDownPD_3},
                     &Commands::activeLevels};
    m_monitoring = {
        {m_ui->CGmonitoron_0, m_ui->CGmonitoron_1, m_ui->CGmonitoron_2, m_ui->CGmonitoron_3},
        &Commands::monitoring};
}

EventsConfigPage::~EventsConfigPage() = default;

void EventsConfigPage::attach(PanelContext *context)
{
    Q_ASSERT(context && !m_context);
    m_context = context;

    onClicks(this, {
                       {m_ui->BtVIN, &EventsConfigPage::BtVINClick},
                       {m_ui->BtHis, &EventsConfigPage::BtHisClick},
                       {m_ui->vinmonon, &EventsConfigPage::vinmononClick},
                       {m_ui->vinmonoff, &EventsConfigPage::vinmonoffClick},
                       {m_ui->BtDesanalog, &EventsConfigPage::BtDesanalogClick},
                       {m_ui->BtDesinpd, &EventsConfigPage::BtDesinpdClick},
                       {m_ui->downinpd, &EventsConfigPage::downinpdClick},
                       {m_ui->Button1, &EventsConfigPage::Button1Click},
                   });

    // A list "click" is a click on an item (even the selected one) or a selection made with
    // the keyboard; both only unlock the editor, so running twice for one click is harmless.
    onSignal(m_ui->ListBox1, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
    onSignal(m_ui->ListBox1, &QListWidget::itemSelectionChanged, this, [this] { ListBox1Click(); });
    onSignal(m_ui->ListBox2, &QListWidget::itemClicked, this, [this] { ListBox2Click(); });
    onSignal(m_ui->ListBox2, &QListWidget::itemSelectionChanged, this, [this] { ListBox2Click(); });

    // A radio group reports a change of its choice only: picking the chosen item again does
    // not reload the stored text over what the user typed.
    onSignal(&m_radioGroup1, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            RadioGroup1Click();
    });
    onSignal(&m_radioGroup2, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            RadioGroup2Click();
    });
}

bool EventsConfigPage::eventFilter(QObject *watched, QEvent *event)
{
    // Accepting the tool-tip request here also keeps the page from showing a hint of its own.
    if (watched == m_ui->vinmonon && event->type() == QEvent::ToolTip)
        return true;
    return QWidget::eventFilter(watched, event);
}

void EventsConfigPage::BtVINClick()
{
    askAndSend(QStringLiteral("Wprowadź wartość napięcia:"), &Commands::voltageThreshold);
}

void EventsConfigPage::BtHisClick()
{
    askAndSend(QStringLiteral("Wprowadź wartość histerezy:"), &Commands::voltageHysteresis);
}

void EventsConfigPage::vinmononClick()
{
    m_context->sendGuarded(Commands::voltageMonitoring(true));
}

void EventsConfigPage::vinmonoffClick()
{
    m_context->sendGuarded(Commands::voltageMonitoring(false));
}

void EventsConfigPage::ListBox1Click()
{
    unlock(m_analogEditor);
}

void EventsConfigPage::RadioGroup1Click()
{
    const int choice = m_radioGroup1.checkedId();
    if (choice < 0 || choice >= int(VinTexts.size()))
        return;
    showStoredText(m_analogEditor, m_context->settings().bytes(VinTexts[choice]));
}

void EventsConfigPage::BtDesanalogClick()
{
    saveNotification(m_analogEditor);
}

void EventsConfigPage::ListBox2Click()
{
    unlock(m_inputEditor);
}

void EventsConfigPage::RadioGroup2Click()
{
    const int input = selectedRow(m_ui->ListBox2);
    if (input < 0 || input >= int(InputTexts.size()))
        return;
    const int choice = m_radioGroup2.checkedId();
    if (choice < 0 || choice >= int(InputTexts[input].size()))
        return;
    showStoredText(m_inputEditor, m_context->settings().bytes(InputTexts[input][choice]));
}

void EventsConfigPage::BtDesinpdClick()
{
    saveNotification(m_inputEditor);
}

void EventsConfigPage::downinpdClick()
{
    sendInputGroup(m_activeLevel);
}

void EventsConfigPage::Button1Click()
{
    sendInputGroup(m_monitoring);
}

// The value is not checked: a cancelled dialog gives the empty preset, and the command goes
// out with nothing after it; the controller judges the value.
void EventsConfigPage::askAndSend(const QString &prompt,
                                  QByteArray (*command)(QByteArrayView value))
{
    if (!m_context->connectionGuard())
        return;
    const QString value =
        Dialogs::inputText(m_context->dialogParent(), Dialogs::PageCaption, prompt, {});
    m_context->sendLine(command(value.toUtf8()));
}

// The list click neither loads nor clears the memo: a text picked before stays to be saved
// for whichever item is selected now.
void EventsConfigPage::unlock(const NotificationEditor &editor)
{
    editor.memo->setEnabled(true);
    editor.save->setEnabled(true);
}

void EventsConfigPage::showStoredText(NotificationEditor &editor, const QByteArray &stored)
{
    editor.memo->setPlainText(QString::fromUtf8(stored));
    editor.preset = {stored, editor.memo->document()->toRawText()};
}

void EventsConfigPage::saveNotification(const NotificationEditor &editor)
{
    // The empty test comes first, so an empty memo never asks to connect.
    const QString shown = editor.memo->document()->toRawText();
    const QByteArray text =
        shown == editor.preset.shown ? editor.preset.bytes : memoText(editor.memo).toUtf8();
    if (text.isEmpty()) {
        Dialogs::notice(m_context->dialogParent(), NoTextMessage);
        return;
    }
    if (!m_context->connectionGuard())
        return;
    m_context->sendLine(editor.command(selectedRow(editor.list) + editor.listBase,
                                       editor.choices->checkedId(), text));
    editor.memo->clear();
    editor.memo->setEnabled(false);
    editor.save->setEnabled(false);
    // Settings only learns the new text from the controller's next dump.
    m_context->readSettingsGuarded();
}

// Every input lands in one of the two lists, so a press sends one line when all or none are
// ticked and two otherwise, the ticked list first.
void EventsConfigPage::sendInputGroup(const InputGroupCommand &group)
{
    if (!m_context->connectionGuard())
        return;
    for (const QByteArray &command : group.commands(tickStates(group.items)))
        m_context->sendLine(command);
}
