// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "childbyname.h"
#include "panels/eventsconfigpage.h"

#include "fakecontext.h"
#include "modalanswerer.h"
#include "person.h"
#include "userstep.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolTip>
#include <QWindow>

namespace {

// Port state for a row: open, or closed with the guard's question answered No or Yes.
enum Port
{
    // Travels through the data tables as an int column and is turned back with Port(port) when the
    // Fixture is built.
    Open,
    // Leaves guardAnswers empty, and the fake then declines.
    ClosedNo,
    // Queues a single Yes, which is enough for one question.
    ClosedYes
};

// ModalAnswerer::seen() gives a dialog as title and text joined by a bar, and these strings are
// compared with it whole. The prompts carry the title with a blank in it, the notice below without
// one.
const QString VinPrompt = QStringLiteral("Quellnode Tools|Wprowadź wartość napięcia:");
const QString HisPrompt = QStringLiteral("Quellnode Tools|Wprowadź wartość histerezy:");

QString noTextNotice()
{
    return QStringLiteral("QuellnodeTools|Nie wprowadzono tresci.");
}

// The page on a fake window whose record already holds a settings dump's texts.
struct Fixture
{
    // Declared before the page, so it is built first and destroyed last; the page is handed a
    // pointer to it.
    FakeContext context;
    EventsConfigPage page;

    // Sets the port state and fills the record before attach(), so the page never meets a
    // half-prepared context.
    explicit Fixture(Port port = Open)
    {
        context.portOpen = port == Open;
        if (port == ClosedYes)
            context.guardAnswers = {true};
        for (const auto &[field, text] : storedTexts())
            context.record.assign(field, text.toUtf8());
        page.attach(&context);
        page.show();
        // A failed QVERIFY would merely return from the constructor and let the test go on with an
        // unusable page, so this ends the run instead.
        if (!QTest::qWaitForWindowActive(&page))
            qFatal("the page did not become active");
    }

    // Each field has a text of its own, so what the memo shows tells which field it came from. The
    // record is filled from this table and stored() reads it too, which keeps the contents and the
    // expectations in step.
    static QList<std::pair<SettingsField, QString>> storedTexts()
    {
        return {
            {SettingsField::VIN_UP, QStringLiteral("Napiecie wzroslo")},
            {SettingsField::VIN_DOWN, QStringLiteral("Napięcie spadło")},
            {SettingsField::INPD1DES_H, QStringLiteral("INP1 wysoki")},
            {SettingsField::INPD1DES_L, QStringLiteral("INP1 niski")},
            {SettingsField::INPD2DES_H, QStringLiteral("INP2 wysoki")},
            {SettingsField::INPD2DES_L, QStringLiteral("INP2 niski")},
            {SettingsField::INPD3DES_H, QStringLiteral("INP3 wysoki")},
            {SettingsField::INPD3DES_L, QStringLiteral("INP3 niski")},
            {SettingsField::INPD4DES_H, QStringLiteral("INP4 wysoki")},
            {SettingsField::INPD4DES_L, QStringLiteral("INP4 niski")},
        };
    }

    template <typename T> T *get(const QString &name) { return childByName<T>(&page, name); }

    // Rows count from 0, so "row ListBox2 1" clicks INP2D.
    void clickRow(const QString &list, int row, Qt::KeyboardModifiers modifiers = {})
    {
        auto *box = get<QListWidget>(list);
        Person::clickItem(box, box->model()->index(row, 0), modifiers);
    }

    // A click in the list's empty area below its last entry, scrolled into view first.
    void clickBelow(const QString &list)
    {
        auto *box = get<QListWidget>(list);
        QListWidgetItem *last = box->item(box->count() - 1);
        box->scrollToItem(last);
        // Clicks on a list go to its viewport, and visualItemRect() answers in the viewport's
        // coordinates, which makes the comparison below valid.
        QWidget *area = box->viewport();
        const QPoint below(area->width() / 2, area->height() - 2);
        // If the entries reached down to this point, the click would pick one of them and the test
        // would prove nothing, so that ends the run.
        if (box->visualItemRect(last).bottom() >= below.y())
            qFatal("%s has no empty area below its last entry", qPrintable(list));
        Person::click(area, below);
    }

    // A click into the memo, then its whole text typed over what it holds; a line break is
    // the Return key.
    void typeMemo(const QString &memo, const QString &text)
    {
        Person::click(get<QPlainTextEdit>(memo));
        QWindow *window = page.windowHandle();
        // Splitting an empty text yields one empty string, not an empty list, so lines.first() is
        // valid even for a step that types nothing.
        const QStringList lines = text.split(QLatin1Char('\n'));
        // The first line replaces the old content and the later ones are added behind it:
        // "first\nsecond" becomes retype, Return, type. The keys go to the window, which passes
        // them to the memo that the click focused.
        Person::retype(lines.first(), window);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            Person::key(Qt::Key_Return, {}, window);
            Person::type(lines.at(i), window);
        }
    }

    // Check boxes and radio buttons on their mark, push buttons anywhere.
    static void click(QAbstractButton *button)
    {
        // Qt takes a click on a check box or radio button only over its mark and caption, so a
        // click in the middle of a wide one could miss.
        if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
            Person::clickMark(button);
        else
            Person::click(button);
    }

    // One user step: "click NAME", "row LIST N", "ctrl-row LIST N" (a Ctrl+click on the
    // entry), "below LIST" (a click under the last entry) or "type MEMO TEXT" (the memo's
    // whole text).
    void perform(const QString &step)
    {
        // The rest keeps its own blanks and line breaks, so "type MemoDesinpd Zażółć gęślą" types
        // both words. For the row verbs it is a number, and toInt() gives 0 for text that is none,
        // which would click the first entry.
        const auto [verb, name, rest] = UserStep::parse(step);
        if (verb == QLatin1String("click"))
            click(get<QAbstractButton>(name));
        else if (verb == QLatin1String("row"))
            clickRow(name, rest.toInt());
        else if (verb == QLatin1String("ctrl-row"))
            clickRow(name, rest.toInt(), Qt::ControlModifier);
        else if (verb == QLatin1String("below"))
            clickBelow(name);
        else if (verb == QLatin1String("type"))
            typeMemo(name, rest);
        else
            qFatal("unknown step %s", qPrintable(step));
    }
};

// Counts the hint requests a widget gets, letting each go on.
class HintRequests : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Qt sends this event once the pointer has rested on a widget, whether or not a hint is
        // then shown.
        if (event->type() == QEvent::ToolTip)
            ++count;
        return false;
    }
};

// A field that is not in the table gives an empty string, which would match an empty memo. Fields
// used in an expectation therefore have to be listed in storedTexts().
QString stored(SettingsField field)
{
    for (const auto &[f, text] : Fixture::storedTexts())
        if (f == field)
            return text;
    return {};
}

} // namespace

// The tests build a Fixture of their own instead of sharing one through init(), because the port
// state has to be chosen per row. Steps run as text through Fixture::perform(), and the outcome is
// read from the bytes on the wire, the dialogs seen, the guard questions counted and the state of
// the widgets.
class TestEventsConfigPage : public QObject
{
    Q_OBJECT

private slots:
    void controls();
    void hints();
    void wire_data();
    void wire();
    void editorLockedThenEditingThenLocked();
    void inputTextFollowsListAndChoice_data();
    void inputTextFollowsListAndChoice();
    void inputChoiceWithoutListLeavesMemo();
    void failedSaveKeepsEditing_data();
    void failedSaveKeepsEditing();
    void memoFollowsRecordOnlyOnChoiceChange();
    void selectionSurvivesStrayClicks_data();
    void selectionSurvivesStrayClicks();
    void storedTextGoesBackAsStored_data();
    void storedTextGoesBackAsStored();
};

// Pins the untouched page: names, captions, places, empty choices, locked editors and the Tab
// order. The other tests rely on the names and on the index at the end of the check boxes and
// radio buttons.
void TestEventsConfigPage::controls()
{
    Fixture f;
    QCOMPARE(f.page.objectName(), QStringLiteral("EventsConfig"));

    struct Button
    {
        const char *name;
        const char *caption;
        QRect geometry;
    };
    // Each rectangle is x, y, width, height within the parent. downinpd starts at 16 and is 352
    // wide, so it ends at 368 and leaves a gap of 16 before Button1 at 384.
    const Button buttons[] = {
        {"BtHis", "Ustaw parametr VINhis", {168, 8, 138, 25}},
        {"BtVIN", "Ustaw parametr VINset", {16, 8, 138, 25}},
        {"vinmonon", "Włącz monitorowanie VIN", {320, 8, 202, 24}},
        {"vinmonoff", "Wyłącz monitorowanie VIN", {536, 8, 202, 24}},
        {"downinpd", "Zaznacz wejścia logiczne", {16, 280, 352, 25}},
        {"Button1", "Włącz zaznaczone", {384, 280, 354, 25}},
    };
    for (const Button &b : buttons) {
        auto *button = f.get<QPushButton>(QString::fromLatin1(b.name));
        QCOMPARE(button->text(), QString::fromUtf8(b.caption));
        QCOMPARE(button->geometry(), b.geometry);
        QVERIFY(button->isEnabled());
    }

    struct Group
    {
        const char *name;
        const char *title;
        QRect geometry;
    };
    // The titles are compared whole, so the trailing blanks and the kind of dash count. The wide
    // boxes end at 16 + 722 = 738, the same edge as the right-hand ones at 384 + 354.
    const Group groups[] = {
        {"desanalog", "desanalog- treść powiadomień we analogowych: ", {16, 40, 722, 89}},
        {"desinpd", "desinpd- treść powiadomień we logicznych: ", {16, 136, 722, 89}},
        {"UpDownPD", "upinpd/downinpd- aktywne stanem wysokim: ", {16, 232, 352, 40}},
        {"CGmonitoron", "monitor on – monitorowanie wejść logicznych", {384, 232, 354, 40}},
    };
    for (const Group &g : groups) {
        auto *box = f.get<QGroupBox>(QString::fromLatin1(g.name));
        QCOMPARE(box->title(), QString::fromUtf8(g.title));
        QCOMPARE(box->geometry(), g.geometry);
    }
    QCOMPARE(f.get<QGroupBox>("RadioGroup1")->title(), QStringLiteral("Treść komunikatu jeśli: "));
    QCOMPARE(f.get<QGroupBox>("RadioGroup2")->title(),
             QStringLiteral("Treść kom jeśli zmieni się na"));

    const QStringList inputs = {"INP1D", "INP2D", "INP3D", "INP4D"};
    for (const char *group : {"UpDownPD", "CGmonitoron"}) {
        // Index 0 carries the caption INP1D. The lists that downinpd and Button1 send use this
        // index, not the number in the caption.
        for (int i = 0; i < 4; ++i) {
            auto *item = f.get<QCheckBox>(QStringLiteral("%1_%2").arg(group).arg(i));
            QCOMPARE(item->text(), inputs[i]);
            QVERIFY(!item->isChecked());
            QVERIFY(item->isEnabled());
        }
    }
    const QStringList radio1 = {"wzrośnie powyżej", "spadnie poniżej"};
    const QStringList radio2 = {"wysoki", "niski"};
    // The index of a radio button becomes the second number of the save commands: 0 for the first
    // choice, 1 for the second.
    for (int i = 0; i < 2; ++i) {
        auto *a = f.get<QRadioButton>(QStringLiteral("RadioGroup1_%1").arg(i));
        auto *b = f.get<QRadioButton>(QStringLiteral("RadioGroup2_%1").arg(i));
        QCOMPARE(a->text(), radio1[i]);
        QCOMPARE(b->text(), radio2[i]);
        // Neither being chosen is a state of its own, which the saves send as -1.
        QVERIFY(!a->isChecked() && !b->isChecked());
    }

    auto *list1 = f.get<QListWidget>("ListBox1");
    auto *list2 = f.get<QListWidget>("ListBox2");
    QCOMPARE(list1->count(), 1);
    QCOMPARE(list1->item(0)->text(), QStringLiteral("1 - Vin"));
    QCOMPARE(list2->count(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(list2->item(i)->text(), inputs[i]);
    QVERIFY(list1->selectedItems().isEmpty() && list2->selectedItems().isEmpty());

    for (const char *memo : {"MemoDesanalog", "MemoDesinpd"}) {
        QVERIFY(f.get<QPlainTextEdit>(memo)->toPlainText().isEmpty());
        QVERIFY(!f.get<QPlainTextEdit>(memo)->isEnabled());
    }
    QCOMPARE(f.get<QPushButton>("BtDesanalog")->text(), QStringLiteral("Save"));
    QCOMPARE(f.get<QPushButton>("BtDesinpd")->text(), QStringLiteral("Zapisz"));
    QVERIFY(!f.get<QPushButton>("BtDesanalog")->isEnabled());
    QVERIFY(!f.get<QPushButton>("BtDesinpd")->isEnabled());

    // Tab order: the page's controls, each group box's children in their own order.
    const QStringList tabOrder = {
        "BtHis",         "BtVIN",         "vinmonon",      "vinmonoff",   "ListBox1",
        "RadioGroup1_0", "RadioGroup1_1", "MemoDesanalog", "BtDesanalog", "ListBox2",
        "RadioGroup2_0", "RadioGroup2_1", "MemoDesinpd",   "BtDesinpd",   "UpDownPD_0",
        "UpDownPD_1",    "UpDownPD_2",    "UpDownPD_3",    "downinpd",    "CGmonitoron_0",
        "CGmonitoron_1", "CGmonitoron_2", "CGmonitoron_3", "Button1"};
    QStringList chain;
    QWidget *start = f.get<QWidget>("BtHis");
    // Walks the focus chain once round from BtHis. Widgets the list does not name are passed over,
    // so helper widgets inside the controls do not matter, while a listed control that is missing
    // or out of place does.
    QWidget *w = start;
    // The chain is a ring, so the walk ends when it is back at BtHis. The condition has to come
    // last, because it would be false right at the start.
    do {
        if (tabOrder.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain.append(w->objectName());
        w = w->nextInFocusChain();
    } while (w != start);
    QCOMPARE(chain, tabOrder);
}

// vinmonon carries "vinmon=1" but never shows it; vinmonoff shows "vinmon=0".
void TestEventsConfigPage::hints()
{
    Fixture f;
    // The pointer rests on the button until Qt asks it for its hint; then whatever hint is
    // showing is the answer. Watched from a filter installed after the page's own, which
    // therefore sees the request first.
    const auto hover = [&f](QWidget *button) {
        // A hint still open from an earlier hover would be taken for this button's answer.
        QToolTip::hideText();
        HintRequests requests;
        button->installEventFilter(&requests);
        // The event goes to the page's window, so the button's centre is mapped to the page's
        // coordinates first.
        QTest::mouseMove(f.page.windowHandle(), button->mapTo(&f.page, button->rect().center()));
        // Waits for the request, not for a visible hint. One of the two buttons must show none,
        // and waiting for a hint could not tell "none" from "not yet".
        const bool asked = QTest::qWaitFor([&requests] { return requests.count > 0; });
        button->removeEventFilter(&requests);
        // This text matches neither expectation, so the comparison fails and its output gives the
        // reason.
        if (!asked)
            return QStringLiteral("(no hint was asked for)");
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(hover(f.get<QWidget>("vinmonon")), QString());
    QCOMPARE(hover(f.get<QWidget>("vinmonoff")), QStringLiteral("vinmon=0"));
    QToolTip::hideText();
}

void TestEventsConfigPage::wire_data()
{
    // The steps run in order, the answers are the script for the dialogs they open, port is a Port
    // value, dialogs lists what must have appeared and questions counts the calls for the guard's
    // question.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<int>("questions");

    // Gives the expected bytes for a stored text that is saved as the memo shows it.
    const auto utf8 = [](SettingsField field) { return stored(field).toUtf8(); };
    const QStringList none;

    // Supply-voltage threshold and hysteresis: guard, dialog, value unchanged.
    QTest::newRow("BtVIN typed value")
        << QStringList{"click BtVIN"} << QStringList{"type:12.5"} << int(Open)
        << QByteArray("vinset=12.5\r\n") << QStringList{VinPrompt} << 0;
    QTest::newRow("BtVIN cancelled sends empty value")
        << QStringList{"click BtVIN"} << QStringList{"cancel"} << int(Open)
        << QByteArray("vinset=\r\n") << QStringList{VinPrompt} << 0;
    QTest::newRow("BtVIN blanks and comma kept")
        << QStringList{"click BtVIN"} << QStringList{"type: 12,5 "} << int(Open)
        << QByteArray("vinset= 12,5 \r\n") << QStringList{VinPrompt} << 0;
    // The guard comes before the input dialog: one question, then one prompt. The declined row for
    // BtHis shows the other side, where the prompt never appears.
    QTest::newRow("BtVIN guard accepted then dialog")
        << QStringList{"click BtVIN"} << QStringList{"type:13"} << int(ClosedYes)
        << QByteArray("vinset=13\r\n") << QStringList{VinPrompt} << 1;
    QTest::newRow("BtHis typed value")
        << QStringList{"click BtHis"} << QStringList{"type:2"} << int(Open)
        << QByteArray("vinhis=2\r\n") << QStringList{HisPrompt} << 0;
    QTest::newRow("BtHis guard declined shows no dialog")
        << QStringList{"click BtHis"} << none << int(ClosedNo) << QByteArray() << none << 1;

    QTest::newRow("vinmonon") << QStringList{"click vinmonon"} << none << int(Open)
                              << QByteArray("vinmon=1\r\n") << none << 0;
    QTest::newRow("vinmonoff") << QStringList{"click vinmonoff"} << none << int(Open)
                               << QByteArray("vinmon=0\r\n") << none << 0;
    QTest::newRow("vinmonon guard declined")
        << QStringList{"click vinmonon"} << none << int(ClosedNo) << QByteArray() << none << 1;

    // Supply-voltage notification texts, each followed by the settings request.
    QTest::newRow("desanalog Vin rises abc")
        << QStringList{"row ListBox1 0", "click RadioGroup1_0", "type MemoDesanalog abc",
                       "click BtDesanalog"}
        << none << int(Open) << QByteArray("desanalog=0:0:abc\r\nsetread\r\n") << none << 0;
    // Nothing is typed: the second radio button loads the text of VIN_DOWN into the memo, and the
    // save sends it as UTF-8, so ę and ł take two bytes each.
    QTest::newRow("desanalog stored falling text sent as shown")
        << QStringList{"row ListBox1 0", "click RadioGroup1_1", "click BtDesanalog"} << none
        << int(Open) << "desanalog=0:1:" + utf8(SettingsField::VIN_DOWN) + "\r\nsetread\r\n"
        << none << 0;
    // The form is desanalog=item:choice:text. The item is the list row, 0 for Vin, and the choice
    // is the radio index, which is -1 as long as no button is checked.
    QTest::newRow("desanalog without radio choice is -1")
        << QStringList{"row ListBox1 0", "type MemoDesanalog abc", "click BtDesanalog"} << none
        << int(Open) << QByteArray("desanalog=0:-1:abc\r\nsetread\r\n") << none << 0;
    // A line break in the memo goes out as CR LF, the same two bytes that end a command, so the
    // text takes two lines on the wire.
    QTest::newRow("desanalog two-line memo keeps CR LF inside")
        << QStringList{"row ListBox1 0", "click RadioGroup1_0", "type MemoDesanalog first\nsecond",
                       "click BtDesanalog"}
        << none << int(Open) << QByteArray("desanalog=0:0:first\r\nsecond\r\nsetread\r\n") << none
        << 0;
    // The memo is checked before the guard is asked, so a closed port raises no question here. The
    // prompts for VINset and VINhis have it the other way round: guard first, then dialog.
    QTest::newRow("desanalog empty memo with port closed: notice, no question")
        << QStringList{"row ListBox1 0", "click BtDesanalog"} << QStringList{"ok"} << int(ClosedNo)
        << QByteArray() << QStringList{noTextNotice()} << 0;
    QTest::newRow("desanalog guard declined")
        << QStringList{"row ListBox1 0", "type MemoDesanalog abc", "click BtDesanalog"} << none
        << int(ClosedNo) << QByteArray() << none << 1;
    QTest::newRow("desanalog guard accepted")
        << QStringList{"row ListBox1 0", "click RadioGroup1_0", "type MemoDesanalog abc",
                       "click BtDesanalog"}
        << none << int(ClosedYes) << QByteArray("desanalog=0:0:abc\r\nsetread\r\n") << none << 1;

    // Logic-input notification texts: the input counts from 1 here.
    QTest::newRow("desinpd INP2D niski abc")
        << QStringList{"row ListBox2 1", "click RadioGroup2_1", "type MemoDesinpd abc",
                       "click BtDesinpd"}
        << none << int(Open) << QByteArray("desinpd=2:1:abc\r\nsetread\r\n") << none << 0;
    // List row 3 goes out as 4. The ticked lists further down count from 0 instead, and there
    // INP4D is 3.
    QTest::newRow("desinpd INP4D without radio choice is -1")
        << QStringList{"row ListBox2 3", "type MemoDesinpd abc", "click BtDesinpd"} << none
        << int(Open) << QByteArray("desinpd=4:-1:abc\r\nsetread\r\n") << none << 0;
    // Picking another input does not reload the memo. The text loaded for INP1D stays and is saved
    // under input 2, with choice 0 still in force.
    QTest::newRow("desinpd INP1D text saved for INP2D")
        << QStringList{"row ListBox2 0", "click RadioGroup2_0", "row ListBox2 1", "click BtDesinpd"}
        << none << int(Open) << "desinpd=2:0:" + utf8(SettingsField::INPD1DES_H) + "\r\nsetread\r\n"
        << none << 0;
    // The bytes are written out instead of computed with toUtf8(), so the test does not lean on
    // the conversion it checks: ż is c5 bc and ó is c3 b3.
    QTest::newRow("desinpd non-ASCII text as UTF-8")
        << QStringList{"row ListBox2 2", "click RadioGroup2_0", "type MemoDesinpd Zażółć gęślą",
                       "click BtDesinpd"}
        << none << int(Open)
        << QByteArray("desinpd=3:0:Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 g\xc4\x99\xc5\x9bl\xc4\x85"
                      "\r\nsetread\r\n")
        << none << 0;
    // The port is open, so the empty memo alone stops this save.
    QTest::newRow("desinpd empty memo: notice")
        << QStringList{"row ListBox2 0", "click BtDesinpd"} << QStringList{"ok"} << int(Open)
        << QByteArray() << QStringList{noTextNotice()} << 0;

    // Index lists: ticked first, ascending, no trailing comma.
    QTest::newRow("downinpd INP1D and INP3D ticked")
        << QStringList{"click UpDownPD_0", "click UpDownPD_2", "click downinpd"} << none
        << int(Open) << QByteArray("upinpd=0,2\r\ndowninpd=1,3\r\n") << none << 0;
    // One press splits the four inputs into two commands: index 3 goes to upinpd, the remaining 0,
    // 1 and 2 to downinpd.
    QTest::newRow("downinpd only INP4D ticked")
        << QStringList{"click UpDownPD_3", "click downinpd"} << none << int(Open)
        << QByteArray("upinpd=3\r\ndowninpd=0,1,2\r\n") << none << 0;
    // With all four ticked the list for downinpd would be empty, and the command is left out
    // instead of being sent without a value. The row with none ticked drops upinpd in the same
    // way.
    QTest::newRow("downinpd all ticked")
        << QStringList{"click UpDownPD_0", "click UpDownPD_1", "click UpDownPD_2",
                       "click UpDownPD_3", "click downinpd"}
        << none << int(Open) << QByteArray("upinpd=0,1,2,3\r\n") << none << 0;
    QTest::newRow("downinpd none ticked") << QStringList{"click downinpd"} << none << int(Open)
                                          << QByteArray("downinpd=0,1,2,3\r\n") << none << 0;
    // What counts is the state at the moment of the press, so a box ticked and unticked again
    // belongs to downinpd.
    QTest::newRow("downinpd ticked then unticked")
        << QStringList{"click UpDownPD_1", "click UpDownPD_1", "click downinpd"} << none
        << int(Open) << QByteArray("downinpd=0,1,2,3\r\n") << none << 0;
    // The guard is asked once per press, although two commands would have followed here.
    QTest::newRow("downinpd guard declined") << QStringList{"click UpDownPD_0", "click downinpd"}
                                             << none << int(ClosedNo) << QByteArray() << none << 1;
    // Same split as downinpd, taken from the other group of boxes: 1 and 3 ticked give
    // monitoron=1,3, and the remaining 0 and 2 go to monitoroff.
    QTest::newRow("Button1 INP2D and INP4D ticked")
        << QStringList{"click CGmonitoron_1", "click CGmonitoron_3", "click Button1"} << none
        << int(Open) << QByteArray("monitoron=1,3\r\nmonitoroff=0,2\r\n") << none << 0;
    QTest::newRow("Button1 all ticked")
        << QStringList{"click CGmonitoron_0", "click CGmonitoron_1", "click CGmonitoron_2",
                       "click CGmonitoron_3", "click Button1"}
        << none << int(Open) << QByteArray("monitoron=0,1,2,3\r\n") << none << 0;
    QTest::newRow("Button1 none ticked") << QStringList{"click Button1"} << none << int(Open)
                                         << QByteArray("monitoroff=0,1,2,3\r\n") << none << 0;
    // The two groups of boxes are independent: a tick under UpDownPD does not reach the monitor
    // commands.
    QTest::newRow("Button1 ignores UpDownPD")
        << QStringList{"click UpDownPD_0", "click Button1"} << none << int(Open)
        << QByteArray("monitoroff=0,1,2,3\r\n") << none << 0;
    QTest::newRow("Button1 guard declined")
        << QStringList{"click Button1"} << none << int(ClosedNo) << QByteArray() << none << 1;
    QTest::newRow("ticks, list and radio clicks send nothing")
        << QStringList{"click UpDownPD_0",    "click CGmonitoron_0", "row ListBox1 0",
                       "click RadioGroup1_0", "row ListBox2 1",      "click RadioGroup2_1"}
        << none << int(Open) << QByteArray() << none << 0;
}

void TestEventsConfigPage::wire()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, answers);
    QFETCH(int, port);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, dialogs);
    QFETCH(int, questions);

    Fixture f{Port(port)};
    // The script has to be in place before the first step, because a modal dialog holds up the
    // step that opens it until it is answered.
    ModalAnswerer answerer;
    answerer.expectScript(answers);
    for (const QString &step : steps)
        f.perform(step);

    QCOMPARE(f.context.wire, bytes);
    QCOMPARE(answerer.seen(), dialogs);
    // allUsed() catches a scripted answer whose dialog never came, unexpected() a dialog that had
    // no answer prepared.
    QVERIFY(answerer.allUsed());
    QCOMPARE(answerer.unexpected(), 0);
    QCOMPARE(f.context.guardQuestions, questions);
}

// Locked at start (a radio choice fills the memo but it stays disabled), editing after a
// list click (text kept, choices replace it), locked again after a save with the selections
// kept; a list click unlocks it again.
void TestEventsConfigPage::editorLockedThenEditingThenLocked()
{
    Fixture f;
    auto *memo = f.get<QPlainTextEdit>("MemoDesanalog");
    auto *save = f.get<QPushButton>("BtDesanalog");
    auto *list = f.get<QListWidget>("ListBox1");
    auto *rises = f.get<QRadioButton>("RadioGroup1_0");

    // No list entry is picked yet. The choice fills the memo all the same, since the Vin list has
    // a single entry, but it does not unlock the editor.
    f.perform("click RadioGroup1_1");
    QCOMPARE(memo->toPlainText(), stored(SettingsField::VIN_DOWN));
    QVERIFY(!memo->isEnabled());
    QVERIFY(!save->isEnabled());
    f.perform("click RadioGroup1_0");
    QCOMPARE(memo->toPlainText(), stored(SettingsField::VIN_UP));

    f.perform("row ListBox1 0");
    QVERIFY(memo->isEnabled());
    QVERIFY(save->isEnabled());
    QCOMPARE(memo->toPlainText(), stored(SettingsField::VIN_UP));

    // Text typed but not saved does not survive a change of choice: "edited" gives way to the
    // stored text of VIN_DOWN.
    f.perform("type MemoDesanalog edited");
    f.perform("click RadioGroup1_1");
    QCOMPARE(memo->toPlainText(), stored(SettingsField::VIN_DOWN));
    f.perform("click RadioGroup1_0");
    f.perform("click BtDesanalog");
    // One save makes one settings request, the same one that shows as setread in the rows of
    // wire().
    QCOMPARE(f.context.readSettingsCalls, 1);
    // A save empties the memo as well as locking it, while the list entry and the radio choice
    // stay.
    QVERIFY(memo->toPlainText().isEmpty());
    QVERIFY(!memo->isEnabled());
    QVERIFY(!save->isEnabled());
    QCOMPARE(list->selectedItems().size(), 1);
    QVERIFY(list->item(0)->isSelected());
    QVERIFY(rises->isChecked());

    // Clicking the item that is still selected unlocks the editor again.
    f.perform("row ListBox1 0");
    QVERIFY(memo->isEnabled());
    QVERIFY(save->isEnabled());
}

void TestEventsConfigPage::inputTextFollowsListAndChoice_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("field");
    // Indexed by list row, then by radio index, 0 for high and 1 for low: fields[1][1] is
    // INPD2DES_L, the text for INP2D and "niski". Four inputs with two choices each make eight
    // rows.
    const SettingsField fields[4][2] = {
        {SettingsField::INPD1DES_H, SettingsField::INPD1DES_L},
        {SettingsField::INPD2DES_H, SettingsField::INPD2DES_L},
        {SettingsField::INPD3DES_H, SettingsField::INPD3DES_L},
        {SettingsField::INPD4DES_H, SettingsField::INPD4DES_L},
    };
    for (int row = 0; row < 4; ++row)
        for (int choice = 0; choice < 2; ++choice)
            QTest::addRow("INP%dD %s", row + 1, choice == 0 ? "wysoki" : "niski")
                << row << choice << int(fields[row][choice]);
}

void TestEventsConfigPage::inputTextFollowsListAndChoice()
{
    QFETCH(int, row);
    QFETCH(int, choice);
    QFETCH(int, field);
    Fixture f;
    // The entry is picked first, because the change of the radio choice is what loads the text,
    // and it needs to know the input by then.
    f.perform(QStringLiteral("row ListBox2 %1").arg(row));
    f.perform(QStringLiteral("click RadioGroup2_%1").arg(choice));
    QCOMPARE(f.get<QPlainTextEdit>("MemoDesinpd")->toPlainText(), stored(SettingsField(field)));
}

// With no input picked there is no stored text to show: the locked memo stays as it is.
void TestEventsConfigPage::inputChoiceWithoutListLeavesMemo()
{
    Fixture f;
    auto *memo = f.get<QPlainTextEdit>("MemoDesinpd");
    // In the Vin editor the same click fills the memo without a list click. Here four inputs could
    // be meant, so nothing is loaded.
    f.perform("click RadioGroup2_0");
    QCOMPARE(memo->toPlainText(), QString());
    QVERIFY(!memo->isEnabled());
}

// An empty memo or a declined guard leaves the editor editing with its text.
void TestEventsConfigPage::failedSaveKeepsEditing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("port");
    // The answer "ok" closes the notice about the missing text. The port is open, so the guard
    // cannot be what stops the save.
    QTest::newRow("empty memo") << QString() << QStringList{"ok"} << int(Open);
    // No scripted answer is needed, because the fake answers the guard's question itself without
    // opening a dialog.
    QTest::newRow("guard declined") << QStringLiteral("abc") << QStringList() << int(ClosedNo);
}

void TestEventsConfigPage::failedSaveKeepsEditing()
{
    QFETCH(QString, text);
    QFETCH(QStringList, answers);
    QFETCH(int, port);
    Fixture f{Port(port)};
    ModalAnswerer answerer;
    answerer.expectScript(answers);
    // The list click unlocks the editor. No radio button is chosen, so no stored text gets into
    // the memo and the row's text decides what it holds.
    f.perform("row ListBox2 2");
    // For the empty row the step ends after the memo's name, and typeMemo() then types nothing.
    f.perform("type MemoDesinpd " + text);
    f.perform("click BtDesinpd");

    QVERIFY(answerer.allUsed());
    QCOMPARE(f.context.wire, QByteArray());
    // The settings are asked for again only after a text has been sent, so a failed save must not
    // request them either.
    QCOMPARE(f.context.readSettingsCalls, 0);
    QCOMPARE(f.get<QPlainTextEdit>("MemoDesinpd")->toPlainText(), text);
    QVERIFY(f.get<QPlainTextEdit>("MemoDesinpd")->isEnabled());
    QVERIFY(f.get<QPushButton>("BtDesinpd")->isEnabled());
}

// The memo shows the record when the choice changes, not when a new dump arrives, and picking
// the chosen item again does not overwrite what the user typed.
void TestEventsConfigPage::memoFollowsRecordOnlyOnChoiceChange()
{
    Fixture f;
    auto *memo = f.get<QPlainTextEdit>("MemoDesanalog");
    f.perform("row ListBox1 0");
    f.perform("click RadioGroup1_0");
    // Stands for the arrival of a new dump: the record changes while the page is told nothing.
    f.context.record.assign(SettingsField::VIN_UP, "nowy tekst");
    QCOMPARE(memo->toPlainText(), stored(SettingsField::VIN_UP));

    f.perform("type MemoDesanalog typed");
    // This button is already checked, so the click changes no choice and the typed text has to
    // stay.
    f.perform("click RadioGroup1_0");
    QCOMPARE(memo->toPlainText(), QStringLiteral("typed"));

    // Leaving the choice and coming back makes the page read the record again, which now gives the
    // new text.
    f.perform("click RadioGroup1_1");
    f.perform("click RadioGroup1_0");
    QCOMPARE(memo->toPlainText(), QStringLiteral("nowy tekst"));
}

// A click that picks no entry leaves the entry picked before selected, so the save names its
// item and not the one for "nothing selected".
void TestEventsConfigPage::selectionSurvivesStrayClicks_data()
{
    // list and row name the entry that must still be selected once the steps, including the save,
    // are done.
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("bytes");

    const QStringList vin = {"row ListBox1 0", "click RadioGroup1_0", "type MemoDesanalog abc"};
    QTest::newRow("ListBox1, click below the last entry")
        << "ListBox1" << 0 << (vin + QStringList{"below ListBox1", "click BtDesanalog"})
        << QByteArray("desanalog=0:0:abc\r\nsetread\r\n");
    // In a single-selection list of Qt, Ctrl+click takes the selection off a selected entry. The
    // page must not let that happen, or the save would go out without its item.
    QTest::newRow("ListBox1, Ctrl+click on the selected entry")
        << "ListBox1" << 0 << (vin + QStringList{"ctrl-row ListBox1 0", "click BtDesanalog"})
        << QByteArray("desanalog=0:0:abc\r\nsetread\r\n");

    // Entry 2 is INP3D, so the saves below must carry item 3 and, for the second radio button,
    // choice 1.
    const QStringList inp3 = {"row ListBox2 2", "click RadioGroup2_1", "type MemoDesinpd abc"};
    QTest::newRow("ListBox2, click below the last entry")
        << "ListBox2" << 2 << (inp3 + QStringList{"below ListBox2", "click BtDesinpd"})
        << QByteArray("desinpd=3:1:abc\r\nsetread\r\n");
    QTest::newRow("ListBox2, Ctrl+click on the selected entry")
        << "ListBox2" << 2 << (inp3 + QStringList{"ctrl-row ListBox2 2", "click BtDesinpd"})
        << QByteArray("desinpd=3:1:abc\r\nsetread\r\n");
}

void TestEventsConfigPage::selectionSurvivesStrayClicks()
{
    QFETCH(QString, list);
    QFETCH(int, row);
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, bytes);
    Fixture f;
    for (const QString &step : steps)
        f.perform(step);
    // The bytes show that the save named the right item; the check below shows that the entry is
    // still selected for the user as well.
    QCOMPARE(f.context.wire, bytes);
    auto *box = f.get<QListWidget>(list);
    QCOMPARE(box->selectedItems(), QList<QListWidgetItem *>{box->item(row)});
}

// The record's texts are bytes cut at their capacity, or not UTF-8 at all. Shown by a radio
// choice and saved unchanged, a text goes back as those bytes; typed over, as UTF-8.
void TestEventsConfigPage::storedTextGoesBackAsStored_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QByteArray>("dumped"); // as the controller reported it
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray cut = QByteArray(99, 'a') + "\xc5\x81"; // 100 bytes kept: half of the Ł
    // A lone c5 at the end is not valid UTF-8. Decoding it for the memo turns it into a
    // replacement character, and encoding that again gives other bytes, so an unchanged text has
    // to be sent from the record's bytes.
    const QByteArray cutStored = QByteArray(99, 'a') + "\xc5";
    // In Latin-2 the byte b3 is ł, but on its own it is not valid UTF-8, so it cannot survive a
    // round trip through the memo's text either.
    const QByteArray latin2("Kot\xb3ownia");
    const QStringList rises = {"row ListBox1 0", "click RadioGroup1_0"};
    const QStringList inp2Low = {"row ListBox2 1", "click RadioGroup2_1"};

    QTest::newRow("Vin rises, cut inside a letter, saved unchanged")
        << int(SettingsField::VIN_UP) << cut << (rises + QStringList{"click BtDesanalog"})
        << "desanalog=0:0:" + cutStored + "\r\nsetread\r\n";
    QTest::newRow("Vin falls, not UTF-8, saved unchanged")
        << int(SettingsField::VIN_DOWN) << latin2
        << QStringList{"row ListBox1 0", "click RadioGroup1_1", "click BtDesanalog"}
        << "desanalog=0:1:" + latin2 + "\r\nsetread\r\n";
    // Once retyped, the text no longer stands for the stored bytes: ł now leaves as c5 82 instead
    // of b3.
    QTest::newRow("Vin rises, not UTF-8, retyped goes out as UTF-8")
        << int(SettingsField::VIN_UP) << latin2
        << (rises + QStringList{"type MemoDesanalog Kotłownia", "click BtDesanalog"})
        << QByteArray("desanalog=0:0:Kot\xc5\x82ownia\r\nsetread\r\n");
    QTest::newRow("INP2D low, cut inside a letter, saved unchanged")
        << int(SettingsField::INPD2DES_L) << cut << (inp2Low + QStringList{"click BtDesinpd"})
        << "desinpd=2:1:" + cutStored + "\r\nsetread\r\n";
    // The record holds CR LF inside the text, while the memo gives its lines back with a plain
    // line feed. The text must still be recognised as unchanged and go out with the stored bytes.
    QTest::newRow("INP2D low, not UTF-8 over two lines, saved unchanged")
        << int(SettingsField::INPD2DES_L) << latin2 + "\r\nhala 2"
        << (inp2Low + QStringList{"click BtDesinpd"})
        << "desinpd=2:1:" + latin2 + "\r\nhala 2\r\nsetread\r\n";
    // Retyped text over two lines goes through both conversions: the letters to UTF-8 and the line
    // break to CR LF.
    QTest::newRow("INP2D low, not UTF-8, retyped goes out as UTF-8")
        << int(SettingsField::INPD2DES_L) << latin2
        << (inp2Low + QStringList{"type MemoDesinpd Kotłownia\nhala 2", "click BtDesinpd"})
        << QByteArray("desinpd=2:1:Kot\xc5\x82ownia\r\nhala 2\r\nsetread\r\n");
}

void TestEventsConfigPage::storedTextGoesBackAsStored()
{
    QFETCH(int, field);
    QFETCH(QByteArray, dumped);
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, bytes);
    Fixture f;
    // Replaces the text of this one field, before the steps, because the memo takes its text from
    // the record at the moment the choice changes.
    f.context.record.assign(SettingsField(field), dumped);
    for (const QString &step : steps)
        f.perform(step);
    QCOMPARE(f.context.wire, bytes);
}

QTEST_MAIN(TestEventsConfigPage)
#include "tst_eventsconfigpage.moc"
