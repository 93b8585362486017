// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "childbyname.h"
#include "fakecontext.h"
#include "modalanswerer.h"
#include "person.h"

#include "panels/controlpanelpage.h"
#include "replies/inputreading.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// The window's answer to isAskingToConnect() can be set from the test (a question asked
// elsewhere), and the guard can run code while its question is "on the screen".
class TestContext : public FakeContext
{
public:
    // ORed into isAskingToConnect() below: raising it can only turn the answer to true, and while
    // it is down the fake's own answer stands.
    bool askingElsewhere = false;
    std::function<void()> whileAsking; // runs inside each question when set; then No

    bool isAskingToConnect() const override
    {
        return askingElsewhere || FakeContext::isAskingToConnect();
    }
    bool connectionGuard() override
    {
        // An open port raises no question, so whileAsking must not run then. In both cases the
        // base fake takes over, which keeps its scripted guardAnswers and failOpen in effect for
        // the other tests.
        if (!whileAsking || portOpen)
            return FakeContext::connectionGuard();
        // Counted before the callback runs, so code inside whileAsking already finds this question
        // in guardQuestions. The test for stacked questions reads the number there and expects 1.
        ++guardQuestions;
        whileAsking();
        return false;
    }
};

} // namespace

// Drives the page with simulated clicks and keys and judges it by what reaches the fake context:
// the bytes in wire, the guard questions counted and the state of the clear button. Qt Test calls
// init() and cleanup() around each test function and each data row, so no row sees what another
// left behind.
class TestControlPanelPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void formHasItsControls();
    void tabOrder();
    void wire_data();
    void wire();
    void declinedOutputClickKeepsTheTick();
    void readingFillsTableAndTicksSilently();
    void delayTextIsEdTime1();
    void autoRefreshSwitch_data();
    void autoRefreshSwitch();
    void timerTick_data();
    void timerTick();
    void ticksWhileAskingDoNotStackQuestions();

private:
    template <typename T = QWidget> T *child(const char *name) const
    {
        return childByName<T>(m_page.get(), QLatin1String(name));
    }
    // Composes the object name from the index, so output(3) finds CheckOUTItem3. Valid indices run
    // from 0 to InputReading::OutputCount - 1.
    QCheckBox *output(int index) const
    {
        // The temporary bytes behind qPrintable live until the end of this statement. The pointer
        // is good for the lookup, but could not be kept in a variable for later use.
        return child<QCheckBox>(qPrintable(QStringLiteral("CheckOUTItem%1").arg(index)));
    }
    // Found by object name like a widget, which lets the tests restart the page's own timer at 1
    // ms and listen to its timeout instead of waiting whole seconds.
    QTimer *timer() const { return child<QTimer>("TimerAutoRefresh"); }
    // A click into the delay field, then the text typed over what it holds.
    void typeDelay(const QString &text) const
    {
        // retype() names no widget and its keys go to whatever has the focus, so the click has to
        // come first.
        Person::click(child("EdTime1"));
        Person::retype(text);
    }

    // The page is handed a raw pointer to this object, so the context has to outlive it. Members
    // are destroyed in reverse order of declaration, which is why this one stands first.
    std::unique_ptr<TestContext> m_context;
    std::unique_ptr<ControlPanelPage> m_page;
};

void TestControlPanelPage::init()
{
    m_context = std::make_unique<TestContext>();
    m_page = std::make_unique<ControlPanelPage>();
    // Attached before show(), so the page has its context before focus or input events can arrive.
    m_page->attach(m_context.get());
    m_page->show();
    // Typed keys need an active window to reach the focused field. Failing here is clearer than a
    // later comparison that fails because the keys went nowhere.
    QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
}

void TestControlPanelPage::cleanup()
{
    // The page goes first, because it was given a raw pointer to the context.
    m_page.reset();
    m_context.reset();
}

// Pins the freshly built page before anything is clicked. The object names matter beyond this
// test, since the others find their widgets through them.
void TestControlPanelPage::formHasItsControls()
{
    QCOMPARE(m_page->objectName(), QStringLiteral("ControlPanel"));

    const QList<std::pair<const char *, QString>> buttons = {
        {"BtReboot", "Wykonaj z opóźnieniem"},
        {"remountson", "Zapamiętaj stany wyjść po ponownym uruchomieniu"},
        {"remountsoff", "Nie zapamiętuj stanów wyjść po ponownym uruchomieniu"},
        {"BtINP4CON", "Włącz zliczanie impulsów na we INP4D"},
        {"inp4conReset", "Wyzeruj licznik inp4con"},
        {"odswiez", "Odśwież"},
        {"AutoRefresh", "Odśwież automatycznie"},
    };
    // The list mixes AutoRefresh, a check box, with other buttons. QAbstractButton is the base
    // that gives all of them text().
    for (const auto &[name, caption] : buttons)
        QCOMPARE(child<QAbstractButton>(name)->text(), caption);
    QCOMPARE(child<QLabel>("Label9")->text(), QStringLiteral("Opóźnienie t="));
    QCOMPARE(child<QLabel>("Label10")->text(), QStringLiteral("[s]"));
    QCOMPARE(child<QLineEdit>("EdTime1")->text(), QStringLiteral("3"));
    QCOMPARE(child<QGroupBox>("CheckOUT")->title(), QStringLiteral("reboot"));
    QCOMPARE(child<QWidget>("CheckOUT")->geometry(), QRect(8, 9, 376, 49));
    for (int i = 0; i < InputReading::OutputCount; ++i) {
        QCOMPARE(output(i)->text(), QStringLiteral("OUT%1").arg(i));
        QCOMPARE(output(i)->parent(), child<QGroupBox>("CheckOUT"));
        QVERIFY(!output(i)->isChecked());
        QVERIFY(output(i)->isEnabled());
    }
    QVERIFY(!child<QCheckBox>("AutoRefresh")->isChecked());
    // A stopped timer keeps its interval, so the full second can be checked before auto-refresh
    // has ever been switched on.
    QCOMPARE(timer()->interval(), 1000);
    QVERIFY(!timer()->isActive());
    QVERIFY(child<QWidget>("PanelCPleft"));

    auto *grid = child<QTableWidget>("StringGrid1");
    QCOMPARE(grid->columnCount(), 6);
    QCOMPARE(grid->rowCount(), 13);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(grid->verticalHeader()->defaultSectionSize(), 16);
    const QList<int> widths = {87, 57, 43, 54, 43, 64};
    for (int column = 0; column < widths.size(); ++column)
        QCOMPARE(grid->columnWidth(column), widths[column]);
    // The headings are ordinary items in row 0, so the sensor rows run from 1 to 12. Even columns
    // hold names and odd columns values: 0, 2 and 4 read Czujnik, 1, 3 and 5 read Wartość.
    for (int column = 0; column < 6; ++column) {
        QCOMPARE(grid->item(0, column)->text(),
                 column % 2 ? QStringLiteral("Wartość") : QStringLiteral("Czujnik"));
    }
    // The form's labels agree with the scanner's cell table, and the value cells start empty.
    for (const InputReading::SensorCell &cell : InputReading::SensorCells) {
        // cell.column is the value's column and the label stands just left of it: a value in
        // column 5 has its label in column 4. A cell in column 0 would therefore break this
        // lookup.
        QCOMPARE(grid->item(cell.row, cell.column - 1)->text(), QString::fromUtf8(cell.label));
        // The cell must hold an empty item, not lack one: item() returns a null pointer for a cell
        // that was never given an item.
        QCOMPARE(grid->item(cell.row, cell.column)->text(), QString());
    }
    // These two are the labels of value cells (5, 5) and (12, 3), which
    // readingFillsTableAndTicksSilently() expects a reading to leave empty.
    QCOMPARE(grid->item(5, 4)->text(), QStringLiteral("--"));
    QCOMPARE(grid->item(12, 2)->text(), QStringLiteral("--"));
}

// Tab from the delay field, where a click puts the focus without sending anything, goes
// round every control once and comes back.
void TestControlPanelPage::tabOrder()
{
    Person::click(child("EdTime1"));
    // EdTime1 stands at both ends: fourteen controls make fifteen entries, and the last one shows
    // that the round closes.
    const QStringList expected = {
        "EdTime1",       "BtReboot",      "remountson",    "remountsoff",   "BtINP4CON",
        "inp4conReset",  "StringGrid1",   "odswiez",       "AutoRefresh",   "CheckOUTItem0",
        "CheckOUTItem1", "CheckOUTItem2", "CheckOUTItem3", "CheckOUTItem4", "EdTime1"};
    QStringList order;
    for (int i = 0; i < expected.size(); ++i) {
        // The name is noted before Tab is pressed, so the first entry is the clicked field itself
        // and the fifteenth is read after fourteen presses.
        order.append(QApplication::focusWidget()->objectName());
        Person::key(Qt::Key_Tab);
    }
    QCOMPARE(order, expected);
    // Moving the focus across the buttons and ticks must not trigger them.
    QVERIFY(m_context->wire.isEmpty());
}

// Each row: the outputs ticked beforehand, the delay field, the port (open, or closed with
// the guard's answers), the button pressed, the dialogs that appear and the bytes written.
void TestControlPanelPage::wire_data()
{
    // wire() fetches the columns by name, but each row is streamed by position. A new column has
    // to be inserted at the same place in every row.
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QString>("delay");
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<QList<bool>>("guardAnswers");
    QTest::addColumn<bool>("failOpen");
    QTest::addColumn<QString>("press");
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<QByteArray>("wire");

    const QString delay3 = QStringLiteral("3");
    const QList<bool> none;

    // The command names the state after the click: a box that becomes ticked sends on=3. The
    // inpread behind it asks for a fresh reading.
    QTest::newRow("OUT3 ticked by click: on=3 then inpread")
        << QList<int>{} << delay3 << true << none << false << "CheckOUTItem3" << QStringList()
        << QByteArray("on=3\r\ninpread\r\n");
    // OUT1 is ticked as well and stays out of the bytes, because the command concerns the clicked
    // output alone.
    QTest::newRow("OUT3 unticked by click: off=3 then inpread")
        << QList<int>{1, 3} << delay3 << true << none << false << "CheckOUTItem3" << QStringList()
        << QByteArray("off=3\r\ninpread\r\n");
    QTest::newRow("OUT0 with port closed, guard Yes: on=0 then inpread")
        << QList<int>{} << delay3 << false << QList<bool>{true} << false << "CheckOUTItem0"
        << QStringList() << QByteArray("on=0\r\ninpread\r\n");
    QTest::newRow("OUT2 with guard declined: nothing")
        << QList<int>{} << delay3 << false << QList<bool>{false} << false << "CheckOUTItem2"
        << QStringList() << QByteArray();
    QTest::newRow("OUT4 with failed open: error box, nothing")
        << QList<int>{} << delay3 << false << QList<bool>{true} << true << "CheckOUTItem4"
        << QStringList{"Could not open device /dev/ttyS2"} << QByteArray();

    // Built from the ticked indices in ascending order, joined by commas, then a comma, the letter
    // t and the delay: 1 and 3 with delay 3 give reboot=1,3,t3.
    QTest::newRow("reboot OUT1 and OUT3, delay 3")
        << QList<int>{1, 3} << delay3 << true << none << false << "BtReboot" << QStringList()
        << QByteArray("reboot=1,3,t3\r\n");
    QTest::newRow("reboot only OUT4, delay 10")
        << QList<int>{4} << "10" << true << none << false << "BtReboot" << QStringList()
        << QByteArray("reboot=4,t10\r\n");
    // An empty delay drops the whole t part together with its comma, which leaves reboot=0.
    QTest::newRow("reboot only OUT0, empty delay")
        << QList<int>{0} << QString() << true << none << false << "BtReboot" << QStringList()
        << QByteArray("reboot=0\r\n");
    QTest::newRow("reboot all five, empty delay")
        << QList<int>{0, 1, 2, 3, 4} << QString() << true << none << false << "BtReboot"
        << QStringList() << QByteArray("reboot=0,1,2,3,4\r\n");
    // The delay is neither trimmed nor parsed as a number, so blank, digit and letter follow the t
    // unchanged.
    QTest::newRow("reboot delay with leading blank sent as typed")
        << QList<int>{2} << " 5s" << true << none << false << "BtReboot" << QStringList()
        << QByteArray("reboot=2,t 5s\r\n");
    // The check for ticks comes after the guard: here the port is open and the message appears,
    // while the next row declines the guard and sees none.
    QTest::newRow("reboot nothing ticked: Nothing to do.")
        << QList<int>{} << delay3 << true << none << false << "BtReboot"
        << QStringList{"Nothing to do."} << QByteArray();
    QTest::newRow("reboot nothing ticked, guard declined: no message")
        << QList<int>{} << delay3 << false << QList<bool>{false} << false << "BtReboot"
        << QStringList() << QByteArray();
    QTest::newRow("reboot guard declined: nothing")
        << QList<int>{1} << delay3 << false << QList<bool>{false} << false << "BtReboot"
        << QStringList() << QByteArray();

    QTest::newRow("BtINP4CON: inp4con=1")
        << QList<int>{} << delay3 << true << none << false << "BtINP4CON" << QStringList()
        << QByteArray("inp4con=1\r\n");
    QTest::newRow("inp4conReset: inp4con=0")
        << QList<int>{} << delay3 << true << none << false << "inp4conReset" << QStringList()
        << QByteArray("inp4con=0\r\n");
    QTest::newRow("odswiez: inpread") << QList<int>{} << delay3 << true << none << false
                                      << "odswiez" << QStringList() << QByteArray("inpread\r\n");
    QTest::newRow("odswiez guard declined: nothing")
        << QList<int>{} << delay3 << false << QList<bool>{false} << false << "odswiez"
        << QStringList() << QByteArray();
    QTest::newRow("remountson: nothing") << QList<int>{} << delay3 << true << none << false
                                         << "remountson" << QStringList() << QByteArray();
    QTest::newRow("remountsoff: nothing") << QList<int>{} << delay3 << true << none << false
                                          << "remountsoff" << QStringList() << QByteArray();
}

void TestControlPanelPage::wire()
{
    QFETCH(QList<int>, ticked);
    QFETCH(QString, delay);
    QFETCH(bool, portOpen);
    QFETCH(QList<bool>, guardAnswers);
    QFETCH(bool, failOpen);
    QFETCH(QString, press);
    QFETCH(QStringList, dialogs);
    QFETCH(QByteArray, wire);

    // Ticked with the port open; what those clicks sent is not part of the row.
    for (int index : ticked)
        Person::clickMark(output(index));
    typeDelay(delay);
    m_context->wire.clear();
    // The row's port state is applied only now. A port closed during the preparation would raise
    // guard questions and use up the answers meant for the button.
    m_context->portOpen = portOpen;
    m_context->guardAnswers = guardAnswers;
    m_context->failOpen = failOpen;

    // The expectations have to stand before the click, because a modal box holds up the click that
    // opened it until something answers.
    ModalAnswerer answerer;
    for (qsizetype i = 0; i < dialogs.size(); ++i)
        answerer.expect(ModalAnswerer::button(QMessageBox::Ok));
    // A check box is clicked on its mark, other buttons anywhere. The lookup yields a plain
    // QWidget, and the cast gives null for a push button, which picks the second branch.
    if (auto *item = qobject_cast<QCheckBox *>(child(qPrintable(press))))
        Person::clickMark(item);
    else
        Person::click(child(qPrintable(press)));

    QCOMPARE(m_context->wire, wire);
    QCOMPARE(answerer.seenTexts(), dialogs);
    QCOMPARE(answerer.unexpected(), 0);
}

// The click flips the box before the guard is asked, and a refusal does not flip it back, so the
// tick stays although no command went out.
void TestControlPanelPage::declinedOutputClickKeepsTheTick()
{
    // guardAnswers is left empty, which makes the fake decline the question.
    m_context->portOpen = false;
    Person::clickMark(output(1));
    QVERIFY(output(1)->isChecked());
    QCOMPARE(m_context->guardQuestions, 1);
    QVERIFY(m_context->wire.isEmpty());
}

// Starts with outputs 1 and 3 ticked and shows a reading with 0 and 2 on, so four of the five
// ticks have to change. If those changes counted as clicks, the page would answer a reading with
// on= and off= commands.
void TestControlPanelPage::readingFillsTableAndTicksSilently()
{
    Person::clickMark(output(1));
    Person::clickMark(output(3));
    m_context->wire.clear();
    // A closed port shows that nothing even tries to send.
    m_context->portOpen = false;
    auto *grid = child<QTableWidget>("StringGrid1");

    InputReading::Outcome reading;
    // Each entry gets a text of its own, v0, v1 and so on, so a value written into the wrong cell
    // cannot pass unnoticed.
    for (int i = 0; i < InputReading::EntryCount; ++i)
        reading.cellTexts[std::size_t(i)] = QStringLiteral("v%1").arg(i);
    reading.cellTexts[0] = QStringLiteral("<b>1</b>"); // controller text, shown as it came
    reading.outputOn = {true, false, true, false, false};
    m_page->showReading(reading);

    // cellTexts and SensorCells share one index: text i belongs in the cell that entry i
    // describes.
    for (std::size_t i = 0; i < InputReading::SensorCells.size(); ++i) {
        const InputReading::SensorCell &cell = InputReading::SensorCells[i];
        QCOMPARE(grid->item(cell.row, cell.column)->text(), reading.cellTexts[i]);
    }
    // Cells the reading never writes keep what they had.
    QCOMPARE(grid->item(5, 5)->text(), QString());
    for (int row = 9; row <= 12; ++row)
        QCOMPARE(grid->item(row, 3)->text(), QString());
    QCOMPARE(grid->item(11, 5)->text(), QString());
    QCOMPARE(grid->item(12, 5)->text(), QString());
    // A name cell, to show that filling in values leaves the labels alone.
    QCOMPARE(grid->item(6, 4)->text(), QStringLiteral("OUT0"));

    const QList<bool> ticks = {output(0)->isChecked(), output(1)->isChecked(),
                               output(2)->isChecked(), output(3)->isChecked(),
                               output(4)->isChecked()};
    // The extra parentheses keep the commas between the braces from being taken as separators of
    // macro arguments.
    QCOMPARE(ticks, (QList<bool>{true, false, true, false, false}));
    QCOMPARE(m_context->guardQuestions, 0);
    QVERIFY(m_context->wire.isEmpty());
}

// delay() and setDelay() pass the field's content through in both directions, bytes outside and
// text inside; a leading blank survives.
void TestControlPanelPage::delayTextIsEdTime1()
{
    QCOMPARE(m_page->delay(), QByteArray("3"));
    m_page->setDelay("25");
    QCOMPARE(child<QLineEdit>("EdTime1")->text(), QStringLiteral("25"));
    typeDelay(QStringLiteral(" 7"));
    QCOMPARE(m_page->delay(), QByteArray(" 7"));
}

// Each row: changes of AutoRefresh, each with the port open or the guard declined, and what
// the timer and the console's clear button are left with. Nothing is ever sent.
void TestControlPanelPage::autoRefreshSwitch_data()
{
    // One click per entry, whose value is the port state during that click: {true, false} is a
    // tick with the port open, then an untick that the guard declines.
    QTest::addColumn<QList<bool>>("changesWithPortOpen");
    QTest::addColumn<bool>("boxTicked");
    QTest::addColumn<bool>("timerActive");
    QTest::addColumn<bool>("clearEnabled");

    QTest::newRow("tick, port open: timer on, clear off")
        << QList<bool>{true} << true << true << false;
    QTest::newRow("tick, declined: box ticked, timer off, clear on")
        << QList<bool>{false} << true << false << true;
    QTest::newRow("tick then untick, port open: back to off")
        << QList<bool>{true, true} << false << false << true;
    // The box flips with the click itself, while the timer and the clear button change only once
    // the guard agrees. The declined untick therefore leaves both as the first click set them.
    QTest::newRow("tick open, untick declined: box off, timer still on, clear off")
        << QList<bool>{true, false} << false << true << false;
    // The first two clicks never get past the guard, so the timer has not run yet. The third ticks
    // the box with the port open and starts it.
    QTest::newRow("tick declined, untick, tick open: in line again")
        << QList<bool>{false, false, true} << true << true << false;
}

void TestControlPanelPage::autoRefreshSwitch()
{
    QFETCH(QList<bool>, changesWithPortOpen);
    QFETCH(bool, boxTicked);
    QFETCH(bool, timerActive);
    QFETCH(bool, clearEnabled);

    auto *box = child<QCheckBox>("AutoRefresh");
    for (bool open : changesWithPortOpen) {
        m_context->portOpen = open;
        Person::clickMark(box);
    }
    QCOMPARE(box->isChecked(), boxTicked);
    QCOMPARE(timer()->isActive(), timerActive);
    QCOMPARE(timer()->interval(), 1000);
    QCOMPARE(m_context->clearEnabled, clearEnabled);
    QVERIFY(m_context->wire.isEmpty());
}

// One tick of the timer (sped up) in each situation that decides whether it refreshes.
void TestControlPanelPage::timerTick_data()
{
    // A tick refreshes only with the box ticked, page 0 shown and no connection question open;
    // after that the guard decides about the port.
    QTest::addColumn<bool>("boxTicked");
    QTest::addColumn<int>("activePage");
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<bool>("askingElsewhere");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<int>("guardQuestions");

    QTest::newRow("on the Control panel: inpread")
        << true << 0 << true << false << QByteArray("inpread\r\n") << 0;
    // The test starts the timer itself, so this shows that the tick looks at the box too. A
    // declined untick leaves just this state behind: box off, timer on.
    QTest::newRow("box unticked, timer running: nothing")
        << false << 0 << true << false << QByteArray() << 0;
    QTest::newRow("Events page shown: nothing") << true << 1 << true << false << QByteArray() << 0;
    QTest::newRow("Console page shown: nothing") << true << 6 << true << false << QByteArray() << 0;
    QTest::newRow("port closed: the guard asks, declined sends nothing")
        << true << 0 << false << false << QByteArray() << 1;
    // Zero guard questions with the port closed means that the tick is dropped before the guard is
    // called.
    QTest::newRow("connection question already open: skipped")
        << true << 0 << false << true << QByteArray() << 0;
}

void TestControlPanelPage::timerTick()
{
    QFETCH(bool, boxTicked);
    QFETCH(int, activePage);
    QFETCH(bool, portOpen);
    QFETCH(bool, askingElsewhere);
    QFETCH(QByteArray, wire);
    QFETCH(int, guardQuestions);

    // Ticked with the port open; the timer is then run faster than its second.
    if (boxTicked)
        Person::clickMark(child<QCheckBox>("AutoRefresh"));
    m_context->activePage = activePage;
    m_context->portOpen = portOpen;
    m_context->askingElsewhere = askingElsewhere;

    // Connected before the restart, so the first timeout cannot be missed.
    QSignalSpy ticks(timer(), &QTimer::timeout);
    // start(1) replaces the interval of 1000 ms and also runs the timer in the row where the box
    // was never ticked.
    timer()->start(1);
    QVERIFY(ticks.wait());
    // Stopped without going back to the event loop, so exactly one tick is judged. A second one
    // could send another inpread or ask the guard again.
    timer()->stop();
    QCOMPARE(ticks.count(), 1);

    QCOMPARE(m_context->wire, wire);
    QCOMPARE(m_context->guardQuestions, guardQuestions);
}

// With the port closed, a tick's question stays open while the timer keeps running: no
// further question may come up inside it, and the next tick after the answer asks again.
void TestControlPanelPage::ticksWhileAskingDoNotStackQuestions()
{
    // Ticked while the port is open, so the guard has nothing to ask yet. Closing the port
    // afterwards makes the next tick ask.
    Person::clickMark(child<QCheckBox>("AutoRefresh"));
    m_context->portOpen = false;

    // While the question is "open", wait for many refresh intervals to pass.
    QTimer clock;
    // Ten ticks of 5 ms make about 50 ms, which is some fifty of the refresh timer's intervals at
    // 1 ms.
    clock.setInterval(5);
    // -1 means that the callback never ran, a value no count of questions can take.
    int questionsInside = -1;
    m_context->whileAsking = [&] {
        QSignalSpy clockTicks(&clock, &QTimer::timeout);
        clock.start();
        // wait() runs a nested event loop inside the guard call, as a real modal question does. It
        // gives up after a second, so a stalled clock ends the loop instead of hanging the test.
        while (clockTicks.count() < 10 && clockTicks.wait(1000)) {
        }
        clock.stop();
        // Read at the end of the wait: 1 is this question alone, and a second one raised inside it
        // would have made it 2.
        questionsInside = m_context->guardQuestions;
    };

    QSignalSpy ticks(timer(), &QTimer::timeout);
    timer()->start(1);
    QVERIFY(ticks.wait());
    QCOMPARE(questionsInside, 1);
    // Checked before the event loop runs again, so no further tick has had a chance to ask.
    QCOMPARE(m_context->guardQuestions, 1);

    // An empty lambda still counts as set, so the guard goes on counting and declining, now at
    // once. It also replaces the callback that refers to this function's locals.
    m_context->whileAsking = [] {};
    // The timer still runs at 1 ms and several ticks may pass between two polls, so the count may
    // overshoot 2.
    QTRY_VERIFY(m_context->guardQuestions >= 2);
    timer()->stop();
    QVERIFY(m_context->wire.isEmpty());
}

// Supplies main() with a QApplication, which has to exist before the first widget. The test class
// is defined in this source file, so its moc output is included right after.
QTEST_MAIN(TestControlPanelPage)
#include "tst_controlpanelpage.moc"
