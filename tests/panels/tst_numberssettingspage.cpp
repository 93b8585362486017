// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "childbyname.h"
#include "fakecontext.h"
#include "modalanswerer.h"
#include "person.h"

#include "panels/numberssettingspage.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// The page under test with its stand-in window and the dialog answerer.
struct Fixture
{
    // Declared before page, so it is destroyed after it: the page holds a pointer to this context
    // from attach() and must not outlive it.
    FakeContext context;
    NumbersSettingsPage page;
    ModalAnswerer answerer;

    // The page gets its context before it is shown, and the wait for an active window comes last
    // because the helpers below send real clicks and keys. A constructor cannot report a failed
    // check to the test, so a page that stays inactive aborts the run through qFatal.
    Fixture()
    {
        context.activePage = 5;
        page.attach(&context);
        page.show();
        if (!QTest::qWaitForWindowActive(&page))
            qFatal("the page did not become active");
    }

    // Looks a widget up under the page by its object name. The default type is enough for checks
    // such as isEnabled() or geometry(); name a class when its own members are needed.
    template <typename T = QWidget> T *child(const QString &name) const
    {
        return childByName<T>(&page, name);
    }
    QListWidget *list() const { return child<QListWidget>(QStringLiteral("ListBoxNumRead1")); }
    QLineEdit *edit() const { return child<QLineEdit>(QStringLiteral("Edit1")); }
    void press(const char *name) const { Person::click(child(QLatin1String(name))); }
    // The user's clicks on OUTx items; each click toggles its item.
    void clickOutputs(const QList<int> &indices) const
    {
        // The clicks add up over one fixture: a second clickOutputs({1}) unticks OUT1 again, and
        // rows use that to empty the group.
        for (int index : indices)
            Person::clickMark(child<QCheckBox>(QStringLiteral("OUTxItem%1").arg(index)));
    }
    // Items of call: 0 reboot, 1 on, 2 off.
    void choose(int reaction) const
    {
        Person::clickMark(child<QRadioButton>(QStringLiteral("callItem%1").arg(reaction)));
    }
    // The entry is the zero-based row of the list, while the slot sent to the device counts from
    // one: select(2) followed by a save gives "number=3:...".
    void select(int entry, Qt::KeyboardModifiers modifiers = {}) const
    {
        Person::clickItem(list(), list()->model()->index(entry, 0), modifiers);
    }
    // A click into Edit1, then the text typed over what it holds. The keys go to the page's
    // window: the dialogs belong to the stand-in window, and with no window manager nothing
    // makes the page active again once one has closed.
    void typeNumber(const QString &text) const
    {
        // The click puts the focus in Edit1, which retype needs because its keys go to the window
        // and end up in the focused widget. An empty text leaves the field empty.
        Person::click(edit());
        Person::retype(text, page.windowHandle());
    }
    // Return reaches whichever widget has the focus, so Edit1 must have been clicked first,
    // directly or through typeNumber().
    void pressEnter() const { Person::key(Qt::Key_Return, {}, page.windowHandle()); }
};

using Action = std::function<void(Fixture &)>;

} // namespace

// Lets a std::function travel through the QVariant based test table, as addColumn<Action> and
// QFETCH need. The macro specialises a Qt template and so has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Action)

class TestNumbersSettingsPage : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the
    // table for the test of the same name. A renamed test needs its _data slot renamed with it.
    void formHasItsControls();
    void wire_data();
    void wire();
    void zapiszNumerEnabling();
    void zastosujEnablesOnAnyItemClick();
    void enterMovesFocusToTheList_data();
    void enterMovesFocusToTheList();
    void numberListReplacesEntriesUnselected();
    void selectionSurvivesStrayClicks_data();
    void selectionSurvivesStrayClicks();
    void countGoesBackAsStored_data();
    void countGoesBackAsStored();
    void numberGoesBackAsListed_data();
    void numberGoesBackAsListed();
};

void TestNumbersSettingsPage::formHasItsControls()
{
    // Nothing is fed to the page here, so the checks below describe its state right after attach()
    // and show().
    Fixture f;
    QCOMPARE(f.page.objectName(), QStringLiteral("NumbersSettings"));
    // Object names paired with captions. The texts are compared exactly, including the two blanks
    // in the first one.
    const QList<std::pair<QString, QString>> buttons = {
        {"EdytujNumer", "Numer porządkowy  z listy do edycji"},
        {"IloscNumerow", "Ustaw ile pierwszych numerow z listy otrzyma powiadomienia SMS"},
        {"ZapiszNumer", "Zastosuj"},
        {"Zastosuj", "Ustaw"},
        {"callItem0", "reboot"},
        {"callItem1", "on"},
        {"callItem2", "off"},
    };
    // QAbstractButton is the common base of push and radio buttons, so one loop covers both kinds.
    for (const auto &[name, caption] : buttons)
        QCOMPARE(f.child<QAbstractButton>(name)->text(), caption);
    QCOMPARE(f.child<QLabel>(QStringLiteral("Label2"))->text(), QStringLiteral("Lista numerów:"));
    QCOMPARE(f.child<QGroupBox>(QStringLiteral("GroupBox2"))->title(),
             QStringLiteral("Ustawienie reakcji na połączenie przychodzące"));
    QCOMPARE(f.child<QGroupBox>(QStringLiteral("call"))->title(), QStringLiteral("call"));
    QCOMPARE(f.child<QGroupBox>(QStringLiteral("OUTx"))->title(), QStringLiteral("OUTx"));
    QCOMPARE(f.child(QStringLiteral("ListBoxNumRead1"))->geometry(), QRect(8, 24, 216, 280));
    QCOMPARE(f.list()->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(f.list()->count(), 0);
    QCOMPARE(f.edit()->text(), QString());
    QVERIFY(!f.child(QStringLiteral("ZapiszNumer"))->isEnabled());
    QVERIFY(!f.child(QStringLiteral("Zastosuj"))->isEnabled());
    // No reaction is chosen at the start. The row "fresh start, no reaction chosen sends nothing"
    // relies on this.
    for (int i = 0; i < 3; ++i)
        QVERIFY(!f.child<QRadioButton>(QStringLiteral("callItem%1").arg(i))->isChecked());
    for (int i = 0; i < 5; ++i) {
        auto *item = f.child<QCheckBox>(QStringLiteral("OUTxItem%1").arg(i));
        QCOMPARE(item->text(), QStringLiteral("OUT%1").arg(i));
        QCOMPARE(item->parent(), f.child(QStringLiteral("OUTx")));
        QVERIFY(!item->isChecked());
    }
}

// Each row: what the user does (and how the dialogs are answered), then the exact bytes on
// the wire, the texts of the dialogs that appeared and the page-change requests made.
void TestNumbersSettingsPage::wire_data()
{
    // The values streamed into each row must follow the order of these columns and have exactly
    // these types, which is why the rows spell out QByteArray and QStringList.
    QTest::addColumn<Action>("action");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<int>("pageChanges");

    // The middle entry is a single blank, the form in which the list shows an empty slot. It is
    // not an empty string, so it passes the page's check for a missing number.
    const QList<QByteArray> numbers = {"111", " ", "333"};
    const QString acPrompt = QStringLiteral("Wprowadź ilość numerów od 1 do 4:");

    // Row 2 is slot 3, so the typed 555 gives "number=3:555". The one page change is the list
    // request that follows a save; rows that stop before sending expect 0.
    QTest::newRow("number: slot 3 edited to 555, then list request")
        << Action([numbers](Fixture &f) {
               f.page.showNumbers(numbers);
               f.select(2);
               f.press("EdytujNumer");
               f.typeNumber(QStringLiteral("555"));
               f.press("ZapiszNumer");
           })
        << QByteArray("number=3:555\r\n") << QStringList() << 1;
    // The blank is copied into Edit1 and saved untouched. Trimming it anywhere on the way would
    // either change the bytes or raise the empty warning instead.
    QTest::newRow("number: empty slot copied keeps its one blank") << Action([numbers](Fixture &f) {
        f.page.showNumbers(numbers);
        f.select(1);
        f.press("EdytujNumer");
        f.press("ZapiszNumer");
    }) << QByteArray("number=2: \r\n") << QStringList() << 1;
    // EdytujNumer is not pressed, so ZapiszNumer is still disabled; Enter in Edit1 saves all the
    // same. Without a selected row the slot number is 0.
    QTest::newRow("number: Enter with no selection gives slot 0") << Action([numbers](Fixture &f) {
        f.page.showNumbers(numbers);
        f.typeNumber(QStringLiteral("+48 600"));
        f.pressEnter();
    }) << QByteArray("number=0:+48 600\r\n") << QStringList() << 1;
    // The port is closed, yet the only thing to appear is the warning: the text is checked first,
    // and the guard is not reached.
    QTest::newRow("number: empty Edit1 warns before the guard") << Action([](Fixture &f) {
        f.context.portOpen = false;
        f.answerer.expect(ModalAnswerer::button(QMessageBox::Ok));
        Person::click(f.edit());
        f.pressEnter();
    }) << QByteArray() << QStringList{"Nie wprowadzono numeru."} << 0;
    QTest::newRow("number: guard declined sends nothing") << Action([numbers](Fixture &f) {
        f.page.showNumbers(numbers);
        f.select(0);
        f.press("EdytujNumer");
        // Closed only now, so that the guard is met by the save alone. No answer is queued for it,
        // and the question ends as a decline: no bytes, no page change.
        f.context.portOpen = false;
        f.press("ZapiszNumer");
    }) << QByteArray() << QStringList() << 0;
    QTest::newRow("number: guard Yes opens and sends") << Action([numbers](Fixture &f) {
        f.page.showNumbers(numbers);
        f.select(0);
        f.press("EdytujNumer");
        f.context.portOpen = false;
        // A Yes opens the port and the same click carries on: the number goes out without a second
        // press.
        f.context.guardAnswers = {true};
        f.press("ZapiszNumer");
    }) << QByteArray("number=1:111\r\n") << QStringList()
                                                       << 1;

    // The stored count 4 is only the preset of the dialog; the typed 2 is what goes out.
    QTest::newRow("acnumber: typed 2") << Action([](Fixture &f) {
        f.context.record.assign(SettingsField::ACNUMBER, "4");
        f.answerer.expect(ModalAnswerer::input(QStringLiteral("2")));
        f.press("IloscNumerow");
    }) << QByteArray("acnumber=2\r\n") << QStringList{acPrompt}
                                       << 0;
    // Cancel does not stop the command. It falls back to the stored count, here 3.
    QTest::newRow("acnumber: cancelled sends the current count") << Action([](Fixture &f) {
        f.context.record.assign(SettingsField::ACNUMBER, "3");
        f.answerer.expect(ModalAnswerer::reject());
        f.press("IloscNumerow");
    }) << QByteArray("acnumber=3\r\n") << QStringList{acPrompt} << 0;
    // With no ACNUMBER recorded the fallback is empty, and the command still goes out with nothing
    // after the equals sign.
    QTest::newRow("acnumber: cancelled before any settings dump") << Action([](Fixture &f) {
        f.answerer.expect(ModalAnswerer::reject());
        f.press("IloscNumerow");
    }) << QByteArray("acnumber=\r\n") << QStringList{acPrompt} << 0;
    // The range 1 to 4 appears in the prompt only. The page passes the text on as typed, so 9x
    // reaches the wire.
    QTest::newRow("acnumber: out-of-range text sent unchanged") << Action([](Fixture &f) {
        f.answerer.expect(ModalAnswerer::input(QStringLiteral("9x")));
        f.press("IloscNumerow");
    }) << QByteArray("acnumber=9x\r\n") << QStringList{acPrompt} << 0;
    // Here the guard comes before the dialog, so a decline leaves no prompt to answer. A dialog
    // appearing anyway would fail the unexpected() check in wire().
    QTest::newRow("acnumber: guard declined, no dialog") << Action([](Fixture &f) {
        f.context.portOpen = false;
        f.press("IloscNumerow");
    }) << QByteArray() << QStringList() << 0;

    // The command is built as reaction, ticked outputs, then the delay behind a "t": reboot with
    // OUT1, OUT2 and delay 5 gives "call=reboot=1,2,t5".
    QTest::newRow("call: reboot OUT1 OUT2 with delay 5") << Action([](Fixture &f) {
        f.context.delay = "5";
        f.choose(0);
        f.clickOutputs({1, 2});
        f.press("Zastosuj");
    }) << QByteArray("call=reboot=1,2,t5\r\n") << QStringList()
                                                         << 0;
    // The delay is neither trimmed nor read as a number: " 5s" comes out as "t 5s", blank
    // included.
    QTest::newRow("call: reboot delay with a blank sent as typed") << Action([](Fixture &f) {
        f.context.delay = " 5s";
        f.choose(0);
        f.clickOutputs({0});
        f.press("Zastosuj");
    }) << QByteArray("call=reboot=0,t 5s\r\n") << QStringList() << 0;
    // The items are clicked out of order on purpose: the outputs are listed by index and not by
    // click. An "on" command has no delay part.
    QTest::newRow("call: on with all five") << Action([](Fixture &f) {
        f.choose(1);
        f.clickOutputs({4, 0, 3, 1, 2});
        f.press("Zastosuj");
    }) << QByteArray("call=on=0,1,2,3,4\r\n")
                                            << QStringList() << 0;
    // A single output away from the start of the group must give no stray comma before or after
    // it; the OUT4 row checks the same at the last item.
    QTest::newRow("call: off with only OUT3") << Action([](Fixture &f) {
        f.choose(2);
        f.clickOutputs({3});
        f.press("Zastosuj");
    }) << QByteArray("call=off=3\r\n") << QStringList()
                                              << 0;
    QTest::newRow("call: on with only OUT4") << Action([](Fixture &f) {
        f.choose(1);
        f.clickOutputs({4});
        f.press("Zastosuj");
    }) << QByteArray("call=on=4\r\n") << QStringList()
                                             << 0;
    // A reboot needs a delay. Without one the command is incomplete, and as no earlier command is
    // kept there is nothing to send.
    QTest::newRow("call: fresh start, reboot with empty delay sends nothing")
        << Action([](Fixture &f) {
               f.context.delay.clear();
               f.choose(0);
               f.clickOutputs({1});
               f.press("Zastosuj");
           })
        << QByteArray() << QStringList() << 0;
    QTest::newRow("call: fresh start, no reaction chosen sends nothing") << Action([](Fixture &f) {
        f.clickOutputs({1});
        f.press("Zastosuj");
    }) << QByteArray() << QStringList() << 0;
    // An incomplete press repeats the last complete command. OUT1 stays ticked from the first
    // press, so the missing delay alone makes the second one incomplete, and "call=on=1" goes out
    // again.
    QTest::newRow("call: after on=1, reboot with empty delay sends on=1 again")
        << Action([](Fixture &f) {
               f.choose(1);
               f.clickOutputs({1});
               f.press("Zastosuj");
               f.context.delay.clear();
               f.choose(0);
               f.press("Zastosuj");
           })
        << QByteArray("call=on=1\r\ncall=on=1\r\n") << QStringList() << 0;
    // The second click on OUT1 unticks it, so "off" is chosen with no output. The press is
    // incomplete and repeats on=1.
    QTest::newRow("call: after on=1, nothing ticked sends on=1 again") << Action([](Fixture &f) {
        f.choose(1);
        f.clickOutputs({1});
        f.press("Zastosuj");
        f.choose(2);
        f.clickOutputs({1});
        f.press("Zastosuj");
    }) << QByteArray("call=on=1\r\ncall=on=1\r\n") << QStringList() << 0;
    // After the declined press OUT2 alone is ticked; the next click clears it, so the last press
    // is incomplete and shows which command was kept. It is still on=1: had the declined press
    // built its command first, off=2 would appear here.
    QTest::newRow("call: declined press keeps the last command") << Action([](Fixture &f) {
        f.choose(1);
        f.clickOutputs({1});
        f.press("Zastosuj");
        f.context.portOpen = false;
        f.choose(2);
        f.clickOutputs({1, 2});
        f.press("Zastosuj"); // declined: off=2 is never built
        f.context.portOpen = true;
        f.clickOutputs({2});
        f.press("Zastosuj");
    }) << QByteArray("call=on=1\r\ncall=on=1\r\n") << QStringList()
                                                                 << 0;
    // OUT1 is still ticked when OUT2 is added, hence off=1,2. Clicking both then empties the
    // group, and the incomplete third press repeats off=1,2 and no longer on=1.
    QTest::newRow("call: a new complete press replaces the kept command") << Action([](Fixture &f) {
        f.choose(1);
        f.clickOutputs({1});
        f.press("Zastosuj");
        f.choose(2);
        f.clickOutputs({2});
        f.press("Zastosuj");
        f.clickOutputs({1, 2});
        f.press("Zastosuj");
    }) << QByteArray("call=on=1\r\ncall=off=1,2\r\ncall=off=1,2\r\n") << QStringList()
                                                                          << 0;

    // EdytujNumer only copies the entry into Edit1; it neither talks to the device nor asks for
    // another page.
    QTest::newRow("EdytujNumer alone sends nothing") << Action([numbers](Fixture &f) {
        f.page.showNumbers(numbers);
        f.select(0);
        f.press("EdytujNumer");
    }) << QByteArray() << QStringList() << 0;
}

void TestNumbersSettingsPage::wire()
{
    QFETCH(Action, action);
    QFETCH(QByteArray, wire);
    QFETCH(QStringList, dialogs);
    QFETCH(int, pageChanges);

    // A new fixture for each row keeps the remembered call command, the ticks and the recorded
    // bytes from leaking into the next row.
    Fixture f;
    action(f);
    QCOMPARE(f.context.wire, wire);
    QCOMPARE(f.answerer.seenTexts(), dialogs);
    // The two checks complete each other: unexpected() catches a dialog that no row announced,
    // allUsed() an announced dialog that did not appear.
    QCOMPARE(f.answerer.unexpected(), 0);
    QVERIFY(f.answerer.allUsed());
    QCOMPARE(f.context.pageChangeCalls, pageChanges);
}

void TestNumbersSettingsPage::zapiszNumerEnabling()
{
    Fixture f;
    auto *save = f.child(QStringLiteral("ZapiszNumer"));
    f.page.showNumbers({"111", "222"});
    // A marker text: it shows below whether EdytujNumer touched Edit1 although no entry was
    // selected.
    f.typeNumber(QStringLiteral("typed"));

    // Nothing selected: nothing to edit.
    f.press("EdytujNumer");
    QVERIFY(!save->isEnabled());
    QCOMPARE(f.edit()->text(), QStringLiteral("typed"));

    f.select(1);
    f.press("EdytujNumer");
    QVERIFY(save->isEnabled());
    QCOMPARE(f.edit()->text(), QStringLiteral("222"));

    // A declined guard changes nothing.
    f.context.portOpen = false;
    // This press asks the first and only guard question of the test, which the count further down
    // relies on.
    f.press("ZapiszNumer");
    QVERIFY(save->isEnabled());
    QCOMPARE(f.edit()->text(), QStringLiteral("222"));

    // Nor does the empty check.
    f.typeNumber(QString());
    f.answerer.expect(ModalAnswerer::button(QMessageBox::Ok));
    f.press("ZapiszNumer");
    QVERIFY(save->isEnabled());
    // Still 1, although the port is closed: the empty check ended the second press before the
    // guard could ask again.
    QCOMPARE(f.context.guardQuestions, 1);

    f.context.portOpen = true;
    f.typeNumber(QStringLiteral("333"));
    f.press("ZapiszNumer");
    // Only a save that was really sent disables the button and clears Edit1. Another save by
    // button then needs EdytujNumer again.
    QVERIFY(!save->isEnabled());
    QCOMPARE(f.edit()->text(), QString());
    QCOMPARE(f.context.wire, QByteArray("number=2:333\r\n"));
    QCOMPARE(f.answerer.unexpected(), 0);
}

void TestNumbersSettingsPage::zastosujEnablesOnAnyItemClick()
{
    Fixture f;
    auto *apply = f.child(QStringLiteral("Zastosuj"));
    f.clickOutputs({2, 2}); // ticks, then unticks: still enables
    QVERIFY(apply->isEnabled());
    f.choose(1);
    // "on" is chosen but OUT2 was unticked again, so the press has nothing complete to send and no
    // earlier command to repeat. The button stays enabled regardless.
    f.press("Zastosuj");
    QVERIFY(apply->isEnabled());
    QVERIFY(f.context.wire.isEmpty());
}

void TestNumbersSettingsPage::enterMovesFocusToTheList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("wire");

    // Nothing is selected in either row, hence slot 0 in the expected bytes.
    QTest::newRow("sent") << "600" << QByteArray("number=0:600\r\n");
    QTest::newRow("stopped at the empty check") << QString() << QByteArray();
}

void TestNumbersSettingsPage::enterMovesFocusToTheList()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, wire);

    Fixture f;
    // The answer has to be queued before Enter is pressed, because the message box is modal and
    // pressEnter() does not return until it is closed.
    if (text.isEmpty())
        f.answerer.expect(ModalAnswerer::button(QMessageBox::Ok));
    f.typeNumber(text);
    f.pressEnter();
    // The window keeps the focus on the list even while a closed message box left it inactive.
    QTRY_COMPARE(f.page.focusWidget(), static_cast<QWidget *>(f.list()));
    QCOMPARE(f.context.wire, wire);
    QCOMPARE(f.answerer.unexpected(), 0);
}

void TestNumbersSettingsPage::numberListReplacesEntriesUnselected()
{
    Fixture f;
    f.page.showNumbers({"111", "222", "333"});
    // An entry is selected first, so that the empty selection after the second list proves that
    // the replacement cleared it.
    f.select(2);
    f.page.showNumbers({"444", " "});
    QCOMPARE(f.list()->count(), 2);
    QCOMPARE(f.list()->item(0)->text(), QStringLiteral("444"));
    QCOMPARE(f.list()->item(1)->text(), QStringLiteral(" "));
    QVERIFY(f.list()->selectedItems().isEmpty());
    // A list holding one empty entry still gives one row with empty text. Dropping such entries
    // would shift the slot numbers of those after them.
    f.page.showNumbers({QByteArray()});
    QCOMPARE(f.list()->count(), 1);
    QCOMPARE(f.list()->item(0)->text(), QString());
}

// A click that picks no entry leaves the entry picked before selected, so the save names its
// slot and not slot 0.
void TestNumbersSettingsPage::selectionSurvivesStrayClicks_data()
{
    QTest::addColumn<bool>("belowTheEntries"); // else a Ctrl+click on the selected entry
    QTest::newRow("click in the empty area below the last entry") << true;
    QTest::newRow("Ctrl+click on the selected entry") << false;
}

void TestNumbersSettingsPage::selectionSurvivesStrayClicks()
{
    QFETCH(bool, belowTheEntries);
    Fixture f;
    f.page.showNumbers({"111", "222", "333"});
    f.select(1);
    f.press("EdytujNumer");
    // Differs from the stored 222, so the bytes at the end show both that the typed text was sent
    // and which slot it went to.
    f.typeNumber(QStringLiteral("555"));

    if (belowTheEntries) {
        QWidget *area = f.list()->viewport();
        // Four pixels above the lower edge of the viewport, in the middle of its width.
        const QPoint below(area->width() / 2, area->height() - 4);
        // Makes sure the point really lies under the last entry. With taller rows the click would
        // otherwise pick an entry and the test would check something else.
        QVERIFY(f.list()->visualItemRect(f.list()->item(2)).bottom() < below.y());
        Person::click(area, below);
    } else {
        // Qt's single selection mode normally deselects the current entry on a Ctrl+click, which
        // would turn the slot into 0.
        f.select(1, Qt::ControlModifier);
    }

    f.press("ZapiszNumer");
    // Row 1 is still selected, so the save names slot 2.
    QCOMPARE(f.context.wire, QByteArray("number=2:555\r\n"));
    QCOMPARE(f.list()->selectedItems(), QList<QListWidgetItem *>{f.list()->item(1)});
}

// ACNUMBER holds one byte: half of a Ł, or a letter in another encoding. The count dialog gives
// it back as it came, on OK with the preset untouched and on Cancel; a typed count goes out as
// typed.
void TestNumbersSettingsPage::countGoesBackAsStored_data()
{
    QTest::addColumn<QByteArray>("dumped"); // ACNUMBER as the controller reported it
    QTest::addColumn<QString>("answer");    // "ok" on the untouched preset, "cancel", "type:..."
    QTest::addColumn<QByteArray>("sent");
    // The two bytes c5 81 are the letter Ł in UTF-8. The field keeps the first one, so c5 alone
    // must come back.
    QTest::newRow("cut inside a letter, OK on the preset")
        << QByteArray("\xc5\x81") << "ok" << QByteArray("acnumber=\xc5\r\n");
    QTest::newRow("cut inside a letter, cancelled")
        << QByteArray("\xc5\x81") << "cancel" << QByteArray("acnumber=\xc5\r\n");
    // A lone b3 is not valid UTF-8. Decoding it for the dialog and encoding it again would give
    // the three bytes of the replacement character, so the stored byte itself has to be sent.
    QTest::newRow("not UTF-8, OK on the preset")
        << QByteArray("\xb3") << "ok" << QByteArray("acnumber=\xb3\r\n");
    QTest::newRow("not UTF-8, cancelled")
        << QByteArray("\xb3") << "cancel" << QByteArray("acnumber=\xb3\r\n");
    // Once the user types, the text counts and not the stored byte: ł goes out as c5 82, two
    // bytes, although the field holds one.
    QTest::newRow("not UTF-8, retyped as a letter goes out as UTF-8")
        << QByteArray("\xb3") << QStringLiteral("type:ł") << QByteArray("acnumber=\xc5\x82\r\n");
}

void TestNumbersSettingsPage::countGoesBackAsStored()
{
    QFETCH(QByteArray, dumped);
    QFETCH(QString, answer);
    QFETCH(QByteArray, sent);
    Fixture f;
    // The record stands for the settings dump and must be filled before the click, since the
    // dialog takes its preset from it.
    f.context.record.assign(SettingsField::ACNUMBER, dumped);
    f.answerer.expectScript({answer});

    f.press("IloscNumerow");

    QCOMPARE(f.answerer.seenTexts(), QStringList{"Wprowadź ilość numerów od 1 do 4:"});
    QVERIFY(f.answerer.allUsed());
    QCOMPARE(f.context.wire, sent);
}

// An entry of the list taken into Edit1 and saved as it is goes back as the bytes the list
// reply had; an entry typed over goes out as UTF-8.
void TestNumbersSettingsPage::numberGoesBackAsListed_data()
{
    QTest::addColumn<QByteArray>("listed"); // slot 2 in the list reply
    QTest::addColumn<bool>("retype");
    QTest::addColumn<QString>("typed");
    // Both ways of saving are covered because each must send the listed bytes and not the text
    // shown in Edit1.
    QTest::addColumn<bool>("enterKey"); // else ZapiszNumer
    QTest::addColumn<QByteArray>("sent");

    const QByteArray cut("600 \xc5"); // ended inside a Ł
    const QByteArray latin2("+48 600 \xb3");
    // The lone c5 cannot survive a trip through QString, so the expected bytes are built from the
    // same array that is put into the list.
    QTest::newRow("cut inside a letter, saved untouched")
        << cut << false << QString() << false << "number=2:" + cut + "\r\n";
    QTest::newRow("cut inside a letter, saved untouched with Enter")
        << cut << false << QString() << true << "number=2:" + cut + "\r\n";
    QTest::newRow("not UTF-8, saved untouched")
        << latin2 << false << QString() << false << "number=2:" + latin2 + "\r\n";
    // The typed letter looks like the one b3 stands for in Latin-2, but typed text is encoded as
    // UTF-8, so c5 82 is expected.
    QTest::newRow("not UTF-8, retyped goes out as UTF-8")
        << latin2 << true << QStringLiteral("+48 600 ł") << false
        << QByteArray("number=2:+48 600 \xc5\x82\r\n");
}

void TestNumbersSettingsPage::numberGoesBackAsListed()
{
    QFETCH(QByteArray, listed);
    QFETCH(bool, retype);
    QFETCH(QString, typed);
    QFETCH(bool, enterKey);
    QFETCH(QByteArray, sent);
    Fixture f;
    // The entry under test sits between two plain ones, so slot 2 in the result also proves that
    // the right row was used.
    f.page.showNumbers({"111", listed, "333"});
    f.select(1);
    f.press("EdytujNumer");
    if (retype)
        f.typeNumber(typed);
    if (enterKey) {
        // Pressing EdytujNumer does not count as clicking the field; the click gives Edit1 the
        // focus for Enter and leaves its text as it is.
        Person::click(f.edit());
        f.pressEnter();
    } else {
        f.press("ZapiszNumer");
    }
    QCOMPARE(f.context.wire, sent);
}

// Provides main() with a QApplication, which widgets need. The include after it brings in the moc
// output, required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestNumbersSettingsPage)
#include "tst_numberssettingspage.moc"
