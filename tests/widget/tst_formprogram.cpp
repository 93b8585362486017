// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/tformlicencje.h"
#include "app/tformprogram.h"
#include "console/consoleview.h"
#include "eventbarrier.h"
#include "link/translation.h"
#include "modalanswerer.h"
#include "person.h"
#include "protocol/quickcommands.h"
#include "pseudoterminal.h"
#include "simcontroller.h"
#include "windowonline.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

// The main window against a controller end on a real pseudo-terminal: what each control puts
// on the line, byte for byte, and what the window shows. Input comes as a person gives it
// (tests/support/person.h): clicks on visible controls, keys to the focused window.
class TestFormProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls init() and cleanup() around each test function and, for tests with a _data()
    // table, around each row, so no row sees the history, console text or port state of the one
    // before.
    void init();
    void cleanup();

    void startsClosedOnTheConsolePage();
    void quickCommandsSendTheirLine_data();
    void quickCommandsSendTheirLine();
    void typedLineEndsInCrOnly_data();
    void typedLineEndsInCrOnly();
    void typedLineGoesOutAsTyped_data();
    void typedLineGoesOutAsTyped();
    void earlierLineChosenFromTheList();
    void portBoxKeepsTheTypedText();
    void ctrlXClosesFromAnyField_data();
    void ctrlXClosesFromAnyField();
    void dialogsSpeakTheInterfaceLanguage();
    void connectionGuard_data();
    void connectionGuard();
    void declinedGuardAsksAgainNextTime();
    void failedOpenShowsErrorOnce();
    void openCloseFollowsStatus();
    void factoryResetAsksFirst_data();
    void factoryResetAsksFirst();
    void login_data();
    void login();
    void receivedBytesReachTheConsole();
    void clearKeepsCommandLine();
    void keyInTheCommandLinePaintsItAlone();
    void clearShowsAtOnceWhileTextStreams();
    void saveWritesExactBytes();
    void failedSaveReportsAndKeepsConsole();
    void vanishedDeviceClosesPortOnce();
    void unsentCommandEndsItsHandler();
    void bytesAfterLossStartNoLogin();
    void noReentryWhileModalDialogIsOpen();
    void pageChangeRequests_data();
    void pageChangeRequests();
    void loginPromptStartsLogin_data();
    void loginPromptStartsLogin();
    void aboutWindowOpensOnce();
    void closingWindowClosesPort();

private:
    // The default type covers anything that is a QWidget, which is all click() needs. A QAction is
    // not a widget, so chooseMenuItem() has to name its type.
    template <typename T = QWidget> T *child(const char *name) const
    {
        return m_desk->child<T>(name);
    }
    void openPort();
    void click(const char *name) { Person::click(child(name)); }
    void chooseMenuItem(const char *name)
    {
        Person::chooseMenuItem(m_window->menuBar(), child<QAction>(name));
    }
    void typeInto(const char *combo, const QString &text)
    {
        Person::typeInto(child<QComboBox>(combo), text);
    }
    void expectOnTheLine(const QByteArray &expected) { m_desk->expectOnTheLine(expected); }
    // Returns a reference to the running record, so wire().clear() empties the record itself.
    // Tests do that between steps, so that the next comparison holds only what was sent after it.
    QByteArray &wire() { return m_desk->line(); } // what the tool wrote
    QColor statusColour() const
    {
        return child<QLabel>("Status")->palette().color(QPalette::WindowText);
    }

    // Owns the window, the pseudo-terminal and the dialog answerer. The raw pointers below point
    // into it and own nothing: they are set in init() and hold good until cleanup() resets the
    // desk.
    std::unique_ptr<WindowOnLine> m_desk;
    // Short names for what the desk holds.
    PseudoTerminal *m_pty = nullptr;
    TFormProgram *m_window = nullptr;
    ModalAnswerer *m_modal = nullptr;
};

// Runs once, ahead of the first init(), so the translation is in place before any window is built.
// The tests compare Polish labels and dialog texts literally and would fail without it.
void TestFormProgram::initTestCase()
{
    QVERIFY(installPolishTranslation(qApp));
}

void TestFormProgram::init()
{
    m_desk = std::make_unique<WindowOnLine>();
    QVERIFY(m_desk->start());
    m_pty = &m_desk->pty();
    m_window = &m_desk->window();
    m_modal = &m_desk->modal();
}

// Checks the dialogs for all tests: none came unannounced and none that was announced stayed away.
// A test that queues an answer therefore need not check that its dialog appeared. Both checks come
// before the reset because m_modal points into the desk.
void TestFormProgram::cleanup()
{
    QCOMPARE(m_modal->unexpected(), 0);
    QVERIFY2(m_modal->allUsed(), "an expected dialog never came");
    m_desk.reset();
}

// Opens the port the way a person does, through the button, and not by calling the link. The state
// is checked straight after the click, so opening has to be complete when the button's handler
// returns.
void TestFormProgram::openPort()
{
    click("OpenComBtn");
    QVERIFY(m_window->link().isOpen());
}

void TestFormProgram::startsClosedOnTheConsolePage()
{
    auto *pages = child<QTabWidget>("PageControl");
    QCOMPARE(pages->currentIndex(), 6);
    QCOMPARE(pages->currentWidget()->objectName(), "Console");
    // Page 2 is hidden but keeps its place in the tab widget. Page numbers elsewhere count it: the
    // console is 6, and pageChangeRequests() uses 3, 4 and 5 for the pages after the hidden one.
    QVERIFY(!pages->isTabVisible(2));
    QCOMPARE(pages->widget(2)->objectName(), "Scheduler");
    QVERIFY(!m_window->link().isOpen());
    QCOMPARE(child<QLabel>("Status")->text(), "Status: rozłączono");
    QCOMPARE(statusColour(), QColor(255, 0, 0));
    QCOMPARE(m_window->windowTitle(), "QuellnodeTools");
    // The serial devices of the machine follow the twenty COM names.
    QVERIFY(child<QComboBox>("ComBox")->count() >= 20);
    // Item indexes start at 0 and COM numbers at 1, so item 0 must read COM1 and item 19 COM20.
    for (int n = 1; n <= 20; ++n)
        QCOMPARE(child<QComboBox>("ComBox")->itemText(n - 1), QStringLiteral("COM%1").arg(n));
    // Equal minimum and maximum sizes mean that the window cannot be resized.
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
    QVERIFY(m_window->statusBar()->currentMessage().isEmpty());
    // The console's hint is a hover hint; the empty console shows nothing at all.
    QCOMPARE(child<ConsoleView>("Memo")->toolTip(), "Ala ma kota");
    // Grabs the viewport, the area the text is drawn in, without the frame around it. A single
    // pixel that is not black, from a caret or a placeholder text for instance, fails the test.
    const QImage empty = child<ConsoleView>("Memo")->viewport()->grab().toImage();
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x)
            QCOMPARE(empty.pixelColor(x, y), QColor(Qt::black));
    QCOMPARE(child<QPushButton>("zaloguj")->toolTip(), "Wysyła kod autoryzacji do urządzenia");
    QCOMPARE(child<QPushButton>("gprsstart")->toolTip(), "Uruchamia GPRS");
    QCOMPARE(child<QPushButton>("gprsstop")->toolTip(), "Zatrzymuje GPRS");
    QVERIFY(!child<QAction>("MenuItem2")->isVisible());
    QCOMPARE(child<QAction>("MenuItem5")->shortcut(), QKeySequence(QStringLiteral("Ctrl+X")));
    QCOMPARE(QApplication::focusWidget(), child("ComBox")); // where a person starts typing
    expectOnTheLine(QByteArray());                          // nothing is sent at start
}

// The rows are made from quickCommands(), so a command added to that table is tested without a
// change here. The name serves both as the row's title and as the object name by which the button
// is found.
void TestFormProgram::quickCommandsSendTheirLine_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    for (const QuickCommand &c : quickCommands())
        QTest::newRow(c.name) << QString::fromLatin1(c.name) << QByteArray(c.command) + "\r\n"
                              << QString::fromUtf8(c.caption) << c.hintText();
}

void TestFormProgram::quickCommandsSendTheirLine()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, expected);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    openPort();
    auto *b = m_window->findChild<QPushButton *>(button);
    // Stops the row here if the window has no button of that name; the lines below use the pointer
    // without asking again.
    QVERIFY(b);
    QCOMPARE(b->text(), caption);
    QCOMPARE(b->toolTip(), hint);
    QCOMPARE(b->size(), QSize(87, 25));
    // The factory reset asks first (see factoryResetAsksFirst); here it is answered Yes.
    const bool asks = button == QLatin1String(FactoryResetButton);
    // Two presses show that a button still works after its first use. For uptime the line must
    // then carry "uptime\r\nuptime\r\n", with nothing between the two or after them.
    for (int press = 0; press < 2; ++press) {
        // The answer is queued before the click because the question opens inside the click's
        // handler. Each press asks anew, so each needs its own answer, which makes the two dialogs
        // counted below.
        if (asks)
            m_modal->expect(ModalAnswerer::button(QMessageBox::Yes));
        Person::click(b);
    }
    // The bytes pass through the pseudo-terminal and may arrive after the click has returned, so
    // the comparison is repeated until it holds or times out.
    QTRY_COMPARE(wire(), expected + expected);
    QCOMPARE(m_modal->seen().size(), asks ? 2 : 0);
    // The simulator keeps its command list apart from the tool's: a misspelt command on either
    // side shows as a line the controller would not know.
    QVERIFY2(SimController::knows(expected.chopped(2)),
             qPrintable(button + " sends \"" + QString::fromLatin1(expected.chopped(2)) +
                        "\", which the controller does not know"));
}

// Typed lines end in a lone CR, while the quick command buttons send CR LF. The last column is the
// number of history items that one sending adds.
void TestFormProgram::typedLineEndsInCrOnly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("enterKey");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("historyItems");
    QTest::newRow("command") << "name?" << int(Qt::Key_Return) << QByteArray("name?\r") << 1;
    QTest::newRow("keypad enter") << "name?" << int(Qt::Key_Enter) << QByteArray("name?\r") << 1;
    QTest::newRow("blanks kept") << "  uptime " << int(Qt::Key_Return) << QByteArray("  uptime \r")
                                 << 1;
    // The letters become C5 81 for Ł, C3 B3 for ó and C5 BA for ź. The plain d is written as \x64
    // because a hex escape takes in all the hex digits that follow: a literal d after \xb3 would
    // be read as part of that escape.
    QTest::newRow("polish letters as utf-8")
        << QString::fromUtf8("name=Łódź") << int(Qt::Key_Return)
        << QByteArray("name=\xc5\x81\xc3\xb3\x64\xc5\xba\r") << 1;
    QTest::newRow("empty sends one CR, no history")
        << "" << int(Qt::Key_Return) << QByteArray("\r") << 0;
}

// Sends the same text twice, first with the button and then with the Enter key of the row, and
// expects the same bytes, an emptied field and the same growth of the history from both.
void TestFormProgram::typedLineEndsInCrOnly()
{
    QFETCH(QString, typed);
    QFETCH(int, enterKey);
    QFETCH(QByteArray, expected);
    QFETCH(int, historyItems);
    openPort();
    auto *line = child<QComboBox>("ComboBox");
    typeInto("ComboBox", typed);
    click("SendBtn");
    QTRY_COMPARE(wire(), expected);
    QCOMPARE(line->currentText(), QString());
    QCOMPARE(line->count(), historyItems);
    // Enter, with the keyboard focus where Wyślij left it, does the same; the same line twice
    // makes two history items and Qt adds none of its own.
    wire().clear();
    // Typed without clicking the field first: the keys go to whatever has the focus, so this works
    // only if the button's handler has left the focus in the command line.
    Person::type(typed);
    Person::key(Qt::Key(enterKey));
    QTRY_COMPARE(wire(), expected);
    QCOMPARE(line->currentText(), QString());
    // A row that adds one item per sending ends with 2, since repeated lines are not merged. The
    // empty row stays at 0 however often it is sent.
    QCOMPARE(line->count(), 2 * historyItems);
    expectOnTheLine(expected);
}

// Earlier lines never complete what is typed: "on=1" stays "on=1" with "on=1,2" in the
// history, and a case-insensitive match does not replace the typed text.
void TestFormProgram::typedLineGoesOutAsTyped_data()
{
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("typed");
    QTest::newRow("prefix of an earlier line") << "on=1,2"
                                               << "on=1";
    QTest::newRow("start of an earlier command") << "VERSION"
                                                 << "ver";
    QTest::newRow("an earlier line in other case") << "VERSION"
                                                   << "version";
}

void TestFormProgram::typedLineGoesOutAsTyped()
{
    QFETCH(QString, earlier);
    QFETCH(QString, typed);
    openPort();
    typeInto("ComboBox", earlier);
    Person::key(Qt::Key_Return);
    QTRY_COMPARE(wire(), earlier.toUtf8() + '\r');
    // The earlier line has served its purpose as a history entry. Dropping its bytes leaves only
    // the second line for the final check.
    wire().clear();
    Person::type(typed);
    // Checked before Enter is pressed, so a completion that changes the field while typing is told
    // apart from one that happens on sending.
    QCOMPARE(child<QComboBox>("ComboBox")->currentText(), typed);
    Person::key(Qt::Key_Return);
    expectOnTheLine(typed.toUtf8() + '\r');
    // Both lines are kept, even where they differ only in case: VERSION and version are two
    // entries.
    QCOMPARE(child<QComboBox>("ComboBox")->count(), 2);
}

void TestFormProgram::earlierLineChosenFromTheList()
{
    openPort();
    // New lines are appended to the history, so uptime, sent first, stays at index 0 and help
    // follows at index 1. The click on the list below relies on this order.
    for (const char *line : {"uptime", "help"}) {
        typeInto("ComboBox", QString::fromLatin1(line));
        Person::key(Qt::Key_Return);
    }
    QTRY_COMPARE(wire(), QByteArray("uptime\rhelp\r"));
    wire().clear();
    auto *combo = child<QComboBox>("ComboBox");
    // The arrow at the right end of the box opens the history.
    Person::click(combo, QPoint(combo->width() - 6, combo->height() / 2));
    QTRY_VERIFY(combo->view()->isVisible());
    Person::clickItem(combo->view(), combo->model()->index(0, 0));
    QTRY_VERIFY(!combo->view()->isVisible());
    // Choosing an entry only fills the field. The line goes out with the click on the button, and
    // since the record was cleared above, a line sent by the choice itself would show up as an
    // extra one.
    QCOMPARE(combo->currentText(), "uptime");
    click("SendBtn");
    expectOnTheLine("uptime\r");
}

void TestFormProgram::portBoxKeepsTheTypedText()
{
    auto *box = child<QComboBox>("ComBox");
    const int items = box->count(); // COM1..COM20 and the devices of this machine
    // The first two texts are the start of COM1 to COM20, the second of them in lower case, so a
    // completing box would change them. Typing must not add items to the list either, hence the
    // count at the end.
    for (const QString &typed : {QStringLiteral("COM"), QStringLiteral("co"),
                                 QStringLiteral("/dev/pts/"), QStringLiteral("ttyUSB0")}) {
        typeInto("ComBox", typed);
        QCOMPARE(box->currentText(), typed);
    }
    QCOMPARE(box->count(), items);
}

// Names the widget the person last used before pressing the shortcut. The shortcut belongs to a
// menu action, and these rows show that no field with the focus swallows it.
void TestFormProgram::ctrlXClosesFromAnyField_data()
{
    QTest::addColumn<QString>("clicked"); // where the person clicked last
    QTest::newRow("port box, where the focus is at start-up") << "ComBox";
    QTest::newRow("command line") << "ComboBox";
    QTest::newRow("console") << "Memo";
    QTest::newRow("a button") << "OpenComBtn";
}

void TestFormProgram::ctrlXClosesFromAnyField()
{
    QFETCH(QString, clicked);
    openPort();
    // A combo box is clicked in its edit field and the console in its viewport, since those are
    // the widgets that take the mouse. The button row needs no click here: openPort() has just
    // pressed OpenComBtn, and pressing it again would close the port before the shortcut is tried.
    if (auto *combo = qobject_cast<QComboBox *>(child(qPrintable(clicked))))
        Person::click(combo->lineEdit());
    else if (clicked == "Memo")
        Person::click(child<ConsoleView>("Memo")->viewport());
    Person::key(Qt::Key_X, Qt::ControlModifier);
    QVERIFY(!m_window->isVisible());
    QVERIFY(!m_window->link().isOpen());
}

// Qt's own buttons read in Polish, and the dialogs share the main window's face.
void TestFormProgram::dialogsSpeakTheInterfaceLanguage()
{
    QStringList buttons;
    QString family;
    // Runs while click() below is still waiting for the dialog, so the locals captured by
    // reference are alive. The port is closed in this test, and it is the question about
    // connecting that the click brings up.
    m_modal->expect([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        // Button texts may hold an ampersand that marks the access key; it is removed so that
        // "&Tak" compares as "Tak".
        for (QAbstractButton *button : box->buttons())
            buttons.append(button->text().remove(QLatin1Char('&')));
        // QFontInfo tells which font is really used after matching, where QFont would only repeat
        // what was asked for.
        family = QFontInfo(box->font()).family();
        // The answer comes last because it closes the box whose buttons and font have just been
        // read.
        ModalAnswerer::button(QMessageBox::No)(modal);
    });
    click("uptime");
    QCOMPARE(m_modal->seen().size(), 1);
    // The order of the buttons in a message box depends on the platform's style, so the texts are
    // sorted before they are compared.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"Nie", "Tak"}));
    QCOMPARE(family, QFontInfo(m_window->font()).family());
    QCOMPARE(QFontInfo(m_window->aboutWindow()->font()).family(), family);
}

void TestFormProgram::connectionGuard_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("open");
    QTest::newRow("yes opens and sends in the same click")
        << int(QMessageBox::Yes) << QByteArray("uptime\r\n") << true;
    QTest::newRow("no sends nothing") << int(QMessageBox::No) << QByteArray() << false;
}

void TestFormProgram::connectionGuard()
{
    QFETCH(int, answer);
    QFETCH(QByteArray, expected);
    QFETCH(bool, open);
    // With the port closed, the click asks before it sends. After Yes the same click opens the
    // port and sends its line, so no second click follows; after No the handler ends with the port
    // still closed.
    m_modal->expect(ModalAnswerer::button(answer));
    click("uptime");
    // The answerer records a dialog as its title, a bar and its text, so this one comparison
    // covers both, and also that just one dialog came.
    QCOMPARE(m_modal->seen(),
             QStringList{"Ostrzeżenie|Nie ustanowiono połączenia z urządzeniem, czy chcesz "
                         "ustanowić połączenie?"});
    QCOMPARE(m_window->link().isOpen(), open);
    QCOMPARE(child<QLabel>("Status")->text(), open ? "Status: połączono" : "Status: rozłączono");
    expectOnTheLine(expected);
}

void TestFormProgram::declinedGuardAsksAgainNextTime()
{
    typeInto("ComboBox", "help");
    m_modal->expect(ModalAnswerer::button(QMessageBox::No));
    click("SendBtn");
    QCOMPARE(child<QComboBox>("ComboBox")->currentText(), "help"); // kept for a later try
    // The second click meets the same question again, so the first No was not remembered. The text
    // is not typed again: the help that goes out is what the declined click left in the field.
    m_modal->expect(ModalAnswerer::button(QMessageBox::Yes));
    click("SendBtn");
    QCOMPARE(m_modal->seen().size(), 2);
    QTRY_COMPARE(wire(), QByteArray("help\r"));
}

void TestFormProgram::failedOpenShowsErrorOnce()
{
    typeInto("ComBox", "/dev/quellnode-missing");
    // Answers are used in the order the dialogs appear: Yes to the question about connecting, then
    // Ok to the error from the failed open. The exact count of two below rules out a second error
    // for the same attempt.
    m_modal->expect(ModalAnswerer::button(QMessageBox::Yes));
    m_modal->expect(ModalAnswerer::button(QMessageBox::Ok));
    click("version");
    QCOMPARE(m_modal->seen().size(), 2);
    // Why it failed follows on the lines below.
    QVERIFY2(m_modal->seen().at(1).startsWith(
                 "Błąd|Could not open device /dev/quellnode-missing\nUrządzenie "
                 "/dev/quellnode-missing nie istnieje."),
             qPrintable(m_modal->seen().at(1)));
    QVERIFY(!m_window->link().isOpen());
    QCOMPARE(child<QLabel>("Status")->text(), "Status: rozłączono");
    QCOMPARE(statusColour(), QColor(255, 0, 0));
}

// One button both opens and closes. The test follows the label through both changes and checks
// that the button's own caption stays as it is.
void TestFormProgram::openCloseFollowsStatus()
{
    click("OpenComBtn");
    QCOMPARE(child<QLabel>("Status")->text(), "Status: połączono");
    QCOMPARE(statusColour(), QColor(0, 128, 0));
    QVERIFY(child<QLabel>("Status")->font().bold());
    QCOMPARE(child<QPushButton>("OpenComBtn")->text(), "OPEN/CLOSE COM port");
    click("OpenComBtn");
    QVERIFY(!m_window->link().isOpen());
    QCOMPARE(child<QLabel>("Status")->text(), "Status: rozłączono");
    QCOMPARE(statusColour(), QColor(255, 0, 0));
}

void TestFormProgram::factoryResetAsksFirst_data()
{
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QByteArray>("expected");
    // The bytes read settingsseret although the button's object name is settingsreset.
    // quickCommandsSendTheirLine() also checks the command against the simulator's list, so the
    // two spellings must not be brought into line with each other.
    QTest::newRow("yes sends the controller's text")
        << true << QList<int>{QMessageBox::Yes} << QByteArray("settingsseret\r\n");
    QTest::newRow("no sends nothing") << true << QList<int>{QMessageBox::No} << QByteArray();
    // With the port closed, the question about connecting comes first. Its No ends the click, so
    // one answer is enough and the question about the reset does not appear.
    QTest::newRow("guard declined asks nothing more")
        << false << QList<int>{QMessageBox::No} << QByteArray();
}

void TestFormProgram::factoryResetAsksFirst()
{
    QFETCH(bool, portOpen);
    QFETCH(QList<int>, answers);
    QFETCH(QByteArray, expected);
    if (portOpen)
        openPort();
    for (int a : answers)
        m_modal->expect(ModalAnswerer::button(a));
    click("settingsreset");
    QCOMPARE(m_modal->seen().size(), answers.size());
    // Only with the port open is the reset question the first dialog; otherwise the first entry is
    // the question about connecting.
    if (portOpen)
        QCOMPARE(m_modal->seen().first(),
                 "Reset ustawień|Czy na pewno chcesz przywrócić ustawienia fabryczne urządzenia?");
    expectOnTheLine(expected);
}

void TestFormProgram::login_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("code sent with CR LF") << false << "1234" << QByteArray("1234\r\n");
    QTest::newRow("blanks and letters unchanged") << false << " 12 ab" << QByteArray(" 12 ab\r\n");
    QTest::newRow("empty OK sends CR LF") << false << "" << QByteArray("\r\n");
    // Cancelling puts the same two bytes on the line as an empty code confirmed with OK. The 9999
    // is not typed in this row, since the dialog is rejected.
    QTest::newRow("cancel sends exactly CR LF") << true << "9999" << QByteArray("\r\n");
}

void TestFormProgram::login()
{
    QFETCH(bool, cancel);
    QFETCH(QString, code);
    QFETCH(QByteArray, expected);
    openPort();
    bool masked = false;
    m_modal->expect([&](QWidget *modal) {
        auto *edit = modal->findChild<QLineEdit *>();
        // Read before the dialog is answered, while its field still exists. The flag starts as
        // false and stays so if there is no field at all, so the check after the click fails in
        // that case as well.
        masked = edit && edit->echoMode() == QLineEdit::Password;
        (cancel ? ModalAnswerer::reject() : ModalAnswerer::input(code))(modal);
    });
    click("zaloguj");
    QCOMPARE(m_modal->seen(), QStringList{"Quellnode|Wprowadź kod:"});
    QVERIFY(masked);
    QTRY_COMPARE(wire(), expected);
    // The code must not be echoed to the console. The empty code is let through separately because
    // a byte array contains the empty one by definition.
    QVERIFY(!m_window->consoleBuffer().data().contains(code.toUtf8()) || code.isEmpty());
}

void TestFormProgram::receivedBytesReachTheConsole()
{
    openPort();
    m_pty->write("Quellnode v1.0\r\n");
    // The two bytes of the letter Ł are sent in separate writes, and the second is followed by a
    // NUL and a CR. The lengths are given because a NUL would otherwise end the string. The
    // console must hold all 20 bytes unchanged: 16 from the first line and 4 from these writes.
    m_pty->write(QByteArray("\xc5", 1));
    m_pty->write(QByteArray("\x81\0\r", 3));
    QTRY_COMPARE(m_window->consoleBuffer().data(),
                 QByteArray("Quellnode v1.0\r\n\xc5\x81\0\r", 20));
}

void TestFormProgram::clearKeepsCommandLine()
{
    openPort();
    m_pty->write("something\r\n");
    QTRY_VERIFY(!m_window->consoleBuffer().isEmpty());
    typeInto("ComboBox", "typed");
    click("ClearBtn");
    QVERIFY(m_window->consoleBuffer().isEmpty());
    QCOMPARE(child<QComboBox>("ComboBox")->currentText(), "typed");
    // Text received after the clearing must stand alone in the buffer. If "something" came back in
    // front of it, the clearing would have reached only the display.
    m_pty->write("more");
    QTRY_COMPARE(m_window->consoleBuffer().data(), QByteArray("more"));
    chooseMenuItem("MenuItem7");
    QVERIFY(m_window->consoleBuffer().isEmpty());
}

// A key repaints the command line's field and nothing under it: drawn through, every key
// would repaint the combo box's frame and button and the window behind them as well.
void TestFormProgram::keyInTheCommandLinePaintsItAlone()
{
    auto *combo = child<QComboBox>("ComboBox");
    typeInto("ComboBox", "versio");
    // The window has to be on the screen, and the paints already due have to be done, before
    // counting begins. Otherwise paints caused by typing "versio" would be put down to the last
    // key.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QCoreApplication::sendPostedEvents(); // the paints of the typing so far

    // Counts paint events for each watched widget. It has no signals or slots of its own and only
    // overrides a virtual method, so it can be a local class without Q_OBJECT.
    struct PaintCount : QObject
    {
        QHash<QObject *, int> paints;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints[watched];
            // False lets the event go on to the widget, so counting does not stop the painting.
            return false;
        }
    } count;
    combo->installEventFilter(&count);
    combo->lineEdit()->installEventFilter(&count);
    m_window->centralWidget()->installEventFilter(&count);
    Person::type(QStringLiteral("n"));
    QCOMPARE(combo->currentText(), QStringLiteral("version"));
    // Waits for the field's own paint before the zeros are read, so the other widgets have had
    // their chance to be painted. The test asks for more than none and not for exactly one, since
    // a blinking cursor may add paints.
    QTRY_VERIFY(count.paints.value(combo->lineEdit()) > 0);
    QCOMPARE(count.paints.value(combo), 0);
    QCOMPARE(count.paints.value(m_window->centralWidget()), 0);
}

// The person's click clears the console on the screen at once, not with the talk's next frame.
void TestFormProgram::clearShowsAtOnceWhileTextStreams()
{
    openPort();
    auto *console = child<ConsoleView>("Memo");
    QSignalSpy synced(console, &ConsoleView::synced);
    m_pty->write("talk\r\n");
    QVERIFY(synced.wait()); // the console has just shown a chunk
    synced.clear();
    click("ClearBtn");
    QVERIFY(m_window->consoleBuffer().isEmpty());
    // Compared without waiting: the view must have been brought up to date inside the click. A
    // redraw left to a timer would still count 0 here.
    QCOMPARE(synced.count(), 1);
}

void TestFormProgram::saveWritesExactBytes()
{
    openPort();
    // Mixes CR LF, a bare CR, a bare LF and bytes that are not valid UTF-8. Translating line ends,
    // or decoding the text and encoding it again while saving, would change at least one of them.
    const QByteArray bytes("line\r\nbare cr\rbare lf\n\xff\xfe invalid, \xc5\x81 and no end", 44);
    m_pty->write(bytes);
    QTRY_COMPARE(m_window->consoleBuffer().data(), bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath("console.log");
    m_modal->expect(ModalAnswerer::saveAs(path));
    chooseMenuItem("MenuItem8");
    // The file is read as soon as the menu choice returns, so the handler must have written and
    // closed or flushed it by then.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);

    // Cancelling writes nothing.
    const QString other = dir.filePath("other.log");
    m_modal->expect(ModalAnswerer::reject());
    chooseMenuItem("MenuItem8");
    QVERIFY(!QFile::exists(other));
}

void TestFormProgram::failedSaveReportsAndKeepsConsole()
{
    openPort();
    m_pty->write("keep me");
    QTRY_COMPARE(m_window->consoleBuffer().data(), QByteArray("keep me"));
    QTemporaryDir dir;
    // The folder does not exist, so the file cannot be created. That brings a second dialog after
    // the file chooser, and the received text must still be there to be saved elsewhere.
    const QString path = dir.filePath("no-such-folder/console.log");
    m_modal->expect(ModalAnswerer::saveAs(path));
    m_modal->expect(ModalAnswerer::button(QMessageBox::Ok));
    chooseMenuItem("MenuItem8");
    QCOMPARE(m_modal->seen().size(), 2);
    QVERIFY2(m_modal->seen().at(1).startsWith("Błąd|Nie można zapisać pliku " + path),
             qPrintable(m_modal->seen().at(1)));
    QCOMPARE(m_window->consoleBuffer().data(), QByteArray("keep me"));
}

void TestFormProgram::vanishedDeviceClosesPortOnce()
{
    openPort();
    m_pty->write("before the loss\r\n");
    // Waits until the text has arrived before hanging up, so that the later check on the console
    // concerns bytes received before the loss and not a race between the two.
    QTRY_COMPARE(m_window->consoleBuffer().data(), QByteArray("before the loss\r\n"));
    m_modal->expect(ModalAnswerer::button(QMessageBox::Ok));
    m_pty->hangUp();
    QTRY_COMPARE(m_modal->seen().size(), 1);
    // Said in the interface's language, with the device; no technical reason from Qt.
    QCOMPARE(m_modal->seen().first(),
             "Błąd|Utracono połączenie z urządzeniem " + m_pty->slavePath() +
                 ": zostało odłączone albo przestało odpowiadać. Port został zamknięty; "
                 "wszystko, co odebrano wcześniej, zostało w konsoli.");
    QVERIFY(!m_window->link().isOpen());
    QCOMPARE(child<QLabel>("Status")->text(), "Status: rozłączono");
    QCOMPARE(m_window->consoleBuffer().data(), QByteArray("before the loss\r\n"));
    // The spy is set up after the first loss, so it can count only further ones. The barrier then
    // lets calls already queued run, since a repeated signal might still be waiting among them
    // when the zero is read.
    QSignalSpy lostAgain(&m_window->link(), &SerialLink::deviceLost);
    QVERIFY(EventBarrier::queuedCallsRan());
    QCOMPARE(lostAgain.size(), 0);
    QCOMPARE(m_modal->seen().size(), 1);
}

// The line is lost between the two code dialogs: the code never went out, so the change is
// not reported as done; the handler ends in an error instead.
void TestFormProgram::unsentCommandEndsItsHandler()
{
    openPort();
    Person::clickTab(child<QTabWidget>("PageControl"), 3);
    // Opening page 3 sends a request of its own. It is waited for here so that it is on the line
    // before the loss, and the last check can show that nothing followed it.
    QTRY_COMPARE(wire(), QByteArray("setread\r\n"));
    // Four dialogs come, and answers are taken in the order they appear. The loss dialog opens on
    // top of the first code dialog and so takes the second answer. Only when the port is closed
    // and the loss has been shown is Enter sent, addressed to the first dialog's own window, and
    // the handler goes on to ask for the code again.
    m_modal->expect([this](QWidget *modal) {
        Person::retype("5678", modal->windowHandle());
        m_pty->hangUp();
        // The loss is told over this dialog and answered there.
        QVERIFY(QTest::qWaitFor([this] { return !m_window->link().isOpen(); }, 5000));
        QVERIFY(QTest::qWaitFor([this] { return m_modal->seen().size() == 2; }, 5000));
        Person::key(Qt::Key_Return, {}, modal->windowHandle());
    });
    m_modal->expect(ModalAnswerer::button(QMessageBox::Ok)); // the loss
    m_modal->expect(ModalAnswerer::input("5678"));
    m_modal->expect(ModalAnswerer::button(QMessageBox::Ok)); // the error
    click("ZmienKodAutoryzacji");
    const QStringList seen = m_modal->seenTexts();
    QCOMPARE(seen.size(), 4);
    QCOMPARE(seen.at(0), "Wprowadź nowy kod:");
    QVERIFY2(seen.at(1).startsWith("Utracono połączenie z urządzeniem"), qPrintable(seen.at(1)));
    QCOMPARE(seen.at(2), "Wprowadź ponownie nowy kod:");
    QCOMPARE(m_modal->seen().at(3), "Błąd|Nie wysłano polecenia do urządzenia " +
                                        m_pty->slavePath() + ": port jest zamknięty.");
    // Only the page's request is on the line; neither the code nor any part of its command went
    // out.
    QCOMPARE(wire(), QByteArray("setread\r\n"));
}

// A login prompt among the bytes still waiting when the line was lost is shown in the
// console but starts no login: that would only ask to connect to the device that vanished.
void TestFormProgram::bytesAfterLossStartNoLogin()
{
    openPort();
    // The first prompt opens the login, and a second one arrives while that dialog is up. It stays
    // unread in the link, 14 bytes: 10 for "Podaj kod:" and 4 for the hyphens. The line is then
    // lost, and only after the loss has been shown does Escape close the login, whose line can no
    // longer be sent.
    m_modal->expect([this](QWidget *modal) {
        m_pty->write("Podaj kod:----");
        QVERIFY(QTest::qWaitFor([this] { return m_window->link().bytesWaiting() == 14; }, 5000));
        m_pty->hangUp();
        QVERIFY(QTest::qWaitFor([this] { return m_modal->seen().size() == 2; }, 5000));
        Person::key(Qt::Key_Escape, {}, modal->windowHandle());
    });
    m_modal->expect(ModalAnswerer::button(QMessageBox::Ok)); // the loss
    m_modal->expect(ModalAnswerer::button(QMessageBox::Ok)); // the login's line did not go out
    m_pty->write("Podaj kod:----");
    // Both prompts are in the console, so the waiting bytes were delivered after the loss and not
    // dropped.
    QTRY_COMPARE(m_window->consoleBuffer().data(), QByteArray("Podaj kod:----Podaj kod:----"));
    QTRY_VERIFY(m_modal->allUsed());
    const QStringList seen = m_modal->seenTexts();
    // Login, loss and the unsent line make three. A login started by the second prompt would be a
    // fourth.
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen.at(0), "Wprowadź kod:");
    QVERIFY2(seen.at(1).startsWith("Utracono połączenie"), qPrintable(seen.at(1)));
    QVERIFY2(seen.at(2).startsWith("Nie wysłano polecenia"), qPrintable(seen.at(2)));
    QVERIFY(!m_window->link().isOpen());
}

// While a dialog opened from a handler is showing, nothing more reaches the console; what
// came meanwhile follows, whole and in order, once it closes.
void TestFormProgram::noReentryWhileModalDialogIsOpen()
{
    openPort();
    m_pty->write("first ");
    QTRY_COMPARE(m_window->consoleBuffer().data(), QByteArray("first "));
    QByteArray duringDialog;
    // Runs inside the login dialog. The 17 bytes written here must be counted as waiting in the
    // link before the console is copied; otherwise the copy could be taken before they arrived and
    // would prove nothing.
    m_modal->expect([&](QWidget *modal) {
        m_pty->write("during the dialog");
        QTRY_COMPARE_WITH_TIMEOUT(m_window->link().bytesWaiting(), 17, 5000);
        duringDialog = m_window->consoleBuffer().data();
        ModalAnswerer::input("1234")(modal);
    });
    // The login prompt opens the dialog from inside the receive path.
    m_pty->write("second----");
    QTRY_COMPARE(m_window->consoleBuffer().data(), QByteArray("first second----during the dialog"));
    // The text that triggered the login is already in the console while the dialog is open, so
    // received bytes are stored first and looked at for a prompt afterwards.
    QCOMPARE(duringDialog, QByteArray("first second----"));
    QTRY_COMPARE(wire(), QByteArray("1234\r\n"));
}

void TestFormProgram::pageChangeRequests_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("portName"); // empty: the pseudo-terminal
    QTest::addColumn<QList<int>>("answers");
    // Counts only the questions about connecting, while answers covers all dialogs. The row with
    // the failed open has two answers, Yes and the Ok to its error, but one question.
    QTest::addColumn<int>("questions");
    QTest::addColumn<QByteArray>("expected");
    const QList<int> none;
    const int yes = QMessageBox::Yes, no = QMessageBox::No, ok = QMessageBox::Ok;
    // The page makes two requests and each one checks the connection for itself, so declining the
    // first does not silence the second.
    QTest::newRow("control panel, declined twice: asked for each request")
        << 0 << QString() << QList<int>{no, no} << 2 << QByteArray();
    // The first request opens the port, so the second finds it open and goes out without asking.
    QTest::newRow("control panel, accepted once: both requests back to back")
        << 0 << QString() << QList<int>{yes} << 1 << QByteArray("setread\r\ninpread\r\n");
    // After the failed open the second request is not tried: it would find the port still closed
    // and ask again, making two questions.
    QTest::newRow("control panel, failed open ends the page change")
        << 0 << "/dev/quellnode-missing" << QList<int>{yes, ok} << 1 << QByteArray();
    QTest::newRow("events") << 1 << QString() << QList<int>{yes} << 1 << QByteArray("setread\r\n");
    QTest::newRow("general") << 3 << QString() << QList<int>{yes} << 1 << QByteArray("setread\r\n");
    QTest::newRow("gsm") << 4 << QString() << QList<int>{yes} << 1 << QByteArray("setread\r\n");
    QTest::newRow("numbers asks only for the list")
        << 5 << QString() << QList<int>{yes} << 1 << QByteArray("numread=1\r\n");
}

void TestFormProgram::pageChangeRequests()
{
    QFETCH(int, page);
    QFETCH(QString, portName);
    QFETCH(QList<int>, answers);
    QFETCH(int, questions);
    QFETCH(QByteArray, expected);
    if (!portName.isEmpty())
        typeInto("ComBox", portName);
    for (int a : answers)
        m_modal->expect(ModalAnswerer::button(a));
    Person::clickTab(child<QTabWidget>("PageControl"), page);
    // The page changes even where the question was declined or the open failed; the answers decide
    // only what is sent.
    QCOMPARE(child<QTabWidget>("PageControl")->currentIndex(), page); // the switch happens
    QCOMPARE(m_modal->seen().size(), answers.size());
    QCOMPARE(m_modal->seen().count(QStringLiteral("Ostrzeżenie|Nie ustanowiono połączenia z "
                                                  "urządzeniem, czy chcesz ustanowić połączenie?")),
             questions);
    if (!expected.isEmpty())
        QTRY_COMPARE(wire(), expected);
    // Back to the console: nothing is sent, whatever the connection state.
    Person::clickTab(child<QTabWidget>("PageControl"), 6);
    // The same bytes as before the return to the console, so neither the page change itself nor a
    // request held back earlier has added to them.
    expectOnTheLine(expected);
}

// The console ending in four hyphen-minus starts the login by itself; the list framed just
// before the prompt is read after the login returns.
void TestFormProgram::loginPromptStartsLogin_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<bool>("login");
    QTest::newRow("four hyphen-minus") << QByteArray("Podaj kod:----") << true;
    // Only the end of the text counts: five hyphens end in four as well. In the next row the text
    // ends in CR LF, so the same prompt starts nothing.
    QTest::newRow("five hyphen-minus") << QByteArray("Podaj kod:-----") << true;
    QTest::newRow("line end after them") << QByteArray("Podaj kod:----\r\n") << false;
    // The literal is split because the 2 is a hex digit: written in one piece, it would be taken
    // into the \x1e escape before it.
    QTest::newRow("ampersands then prompt") << QByteArray("^1\x1e"
                                                          "2&&&&----")
                                            << true;
}

void TestFormProgram::loginPromptStartsLogin()
{
    QFETCH(QByteArray, received);
    QFETCH(bool, login);
    openPort();
    if (login)
        m_modal->expect(ModalAnswerer::input("4321"));
    m_pty->write(received);
    // Holds for both kinds of row: the prompt is shown in the console whether or not it starts a
    // login.
    QTRY_COMPARE(m_window->consoleBuffer().data(), received);
    if (login) {
        QTRY_COMPARE(wire(), QByteArray("4321\r\n"));
        QCOMPARE(m_modal->seen(), QStringList{"Quellnode|Wprowadź kod:"});
    } else {
        expectOnTheLine(QByteArray());
        QVERIFY(m_modal->seen().isEmpty());
    }
}

void TestFormProgram::aboutWindowOpensOnce()
{
    chooseMenuItem("MenuItem9");
    // The pointer is kept across closing and opening again, so closing the window only hides it
    // and the same object is shown next time.
    TFormLicencje *about = m_window->aboutWindow();
    QVERIFY(about->isVisible());
    QCOMPARE(about->windowTitle(), "O programie");
    auto *pages = about->findChild<QTabWidget *>("PageControl1");
    QCOMPARE(pages->currentWidget()->objectName(), "TabSheet1");
    Person::clickTab(pages, 0);
    Person::click(about->findChild<QPushButton *>("BtnZamknijBiblioteki"));
    QVERIFY(!about->isVisible());
    // Chosen twice in a row while the window is already open. The second choice must bring up the
    // existing window and not create another, as the count of children below confirms.
    chooseMenuItem("MenuItem9");
    chooseMenuItem("MenuItem9");
    QVERIFY(about->isVisible());
    // The window opens again on this page and not on TabSheet1, where it first opened, so it is
    // not set back to its first state between openings.
    QCOMPARE(pages->currentWidget()->objectName(), "Lcencja");
    QCOMPARE(m_window->findChildren<TFormLicencje *>().size(), 1);
    // Not being modal is what lets the main window's menu be used while this one is open, as the
    // second menu choice above does.
    QVERIFY(!about->isModal());
}

void TestFormProgram::closingWindowClosesPort()
{
    openPort();
    // The window is hidden but not destroyed by the button: the desk still owns it, so the link
    // can be asked for its state afterwards.
    click("Button2");
    QVERIFY(!m_window->isVisible());
    QVERIFY(!m_window->link().isOpen());
}

// Builds the QApplication that widgets need and runs the slots. The .moc include below is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFormProgram)
#include "tst_formprogram.moc"
