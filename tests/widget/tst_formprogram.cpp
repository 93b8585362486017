#include "app/tformlicencje.h"
#include "app/tformprogram.h"
#include "console/consoleview.h"
#include "modalanswerer.h"
#include "protocol/quickcommands.h"
#include "pseudoterminal.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

// The main window against a controller end on a real pseudo-terminal: what each control puts
// on the line, byte for byte, and what the window shows.
class TestFormProgram : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsClosedOnTheConsolePage();
    void quickCommandsSendTheirLine_data();
    void quickCommandsSendTheirLine();
    void typedLineEndsInCrOnly_data();
    void typedLineEndsInCrOnly();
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
    void saveWritesExactBytes();
    void failedSaveReportsAndKeepsConsole();
    void vanishedDeviceClosesPortOnce();
    void noReentryWhileModalDialogIsOpen();
    void pageChangeRequests_data();
    void pageChangeRequests();
    void loginPromptStartsLogin_data();
    void loginPromptStartsLogin();
    void aboutWindowOpensOnce();
    void closingWindowClosesPort();

private:
    template <typename T = QWidget> T *child(const char *name) const
    {
        T *w = m_window->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no control named %s", name);
        return w;
    }
    void openPort();
    void click(const char *name) { child<QPushButton>(name)->click(); }
    QColor statusColour() const
    {
        return child<QLabel>("Status")->palette().color(QPalette::WindowText);
    }

    PseudoTerminal *m_pty = nullptr;
    TFormProgram *m_window = nullptr;
    ModalAnswerer *m_modal = nullptr;
    QByteArray m_line; // what the tool wrote
};

void TestFormProgram::init()
{
    m_pty = new PseudoTerminal(this);
    QVERIFY(m_pty->open());
    m_line.clear();
    connect(m_pty, &PseudoTerminal::received, this, [this](const QByteArray &d) { m_line += d; });
    m_window = new TFormProgram;
    m_window->show();
    child<QComboBox>("ComBox")->setEditText(m_pty->slavePath());
    m_modal = new ModalAnswerer;
}

void TestFormProgram::cleanup()
{
    QCOMPARE(m_modal->unexpected(), 0);
    QVERIFY2(m_modal->allUsed(), "an expected dialog never came");
    delete m_modal;
    delete m_window;
    delete m_pty;
}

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
    QVERIFY(!pages->isTabVisible(2));
    QCOMPARE(pages->widget(2)->objectName(), "Scheduler");
    QVERIFY(!m_window->link().isOpen());
    QCOMPARE(child<QLabel>("Status")->text(), "Status: rozłączono");
    QCOMPARE(statusColour(), QColor(255, 0, 0));
    QCOMPARE(m_window->windowTitle(), "QuellnodeTools");
    QCOMPARE(child<QComboBox>("ComBox")->count(), 20);
    QCOMPARE(child<QComboBox>("ComBox")->itemText(2), "COM3");
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
    QVERIFY(m_window->statusBar()->currentMessage().isEmpty());
    QCOMPARE(child<ConsoleView>("Memo")->placeholderText(), "Ala ma kota");
    QCOMPARE(child<QPushButton>("zaloguj")->toolTip(), "Wysyła kod autoryzacji do urządzenia");
    QCOMPARE(child<QPushButton>("gprsstart")->toolTip(), "Uruchamia GPRS");
    QCOMPARE(child<QPushButton>("gprsstop")->toolTip(), "Zatrzymuje GPRS");
    QVERIFY(!child<QAction>("MenuItem2")->isVisible());
    QCOMPARE(child<QAction>("MenuItem5")->shortcut(), QKeySequence(QStringLiteral("Ctrl+X")));
    QVERIFY(!QSignalSpy(m_pty, &PseudoTerminal::received).wait(100));
    QCOMPARE(m_line, QByteArray()); // nothing is sent at start
}

void TestFormProgram::quickCommandsSendTheirLine_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    for (const QuickCommand &c : quickCommands()) {
        if (qstrcmp(c.name, FactoryResetButton) == 0)
            continue; // asks first: see factoryResetAsksFirst
        QTest::newRow(c.name) << QString::fromLatin1(c.name) << QByteArray(c.command) + "\r\n"
                              << QString::fromUtf8(c.caption) << c.hintText();
    }
}

void TestFormProgram::quickCommandsSendTheirLine()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, expected);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    openPort();
    auto *b = m_window->findChild<QPushButton *>(button);
    QVERIFY(b);
    QCOMPARE(b->text(), caption);
    QCOMPARE(b->toolTip(), hint);
    QCOMPARE(b->size(), QSize(87, 25));
    b->click();
    b->click();
    QTRY_COMPARE(m_line, expected + expected);
}

void TestFormProgram::typedLineEndsInCrOnly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("historyItems");
    QTest::newRow("command") << "name?" << QByteArray("name?\r") << 1;
    QTest::newRow("blanks kept") << "  uptime " << QByteArray("  uptime \r") << 1;
    QTest::newRow("empty sends one CR, no history") << "" << QByteArray("\r") << 0;
}

void TestFormProgram::typedLineEndsInCrOnly()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, expected);
    QFETCH(int, historyItems);
    openPort();
    auto *line = child<QComboBox>("ComboBox");
    line->setEditText(typed);
    click("SendBtn");
    QTRY_COMPARE(m_line, expected);
    QCOMPARE(line->currentText(), QString());
    QCOMPARE(line->count(), historyItems);
    // Enter does the same, and the same line twice makes two history items.
    m_line.clear();
    line->setEditText(typed);
    QTest::keyClick(line->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(m_line, expected);
    QCOMPARE(line->count(), 2 * historyItems);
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
    m_modal->expect(ModalAnswerer::button(answer));
    click("uptime");
    QCOMPARE(m_modal->seen(),
             QStringList{"Ostrzeżenie|Nie ustanowiono połączenia z urządzeniem, czy chcesz "
                         "ustanowić połączenie?"});
    QCOMPARE(m_window->link().isOpen(), open);
    QCOMPARE(child<QLabel>("Status")->text(), open ? "Status: połączono" : "Status: rozłączono");
    if (open)
        QTRY_COMPARE(m_line, expected);
    else
        QVERIFY(!QSignalSpy(m_pty, &PseudoTerminal::received).wait(100));
    QCOMPARE(m_line, expected);
}

void TestFormProgram::declinedGuardAsksAgainNextTime()
{
    child<QComboBox>("ComboBox")->setEditText("help");
    m_modal->expect(ModalAnswerer::button(QMessageBox::No));
    click("SendBtn");
    QCOMPARE(child<QComboBox>("ComboBox")->currentText(), "help"); // kept for a later try
    m_modal->expect(ModalAnswerer::button(QMessageBox::Yes));
    click("SendBtn");
    QCOMPARE(m_modal->seen().size(), 2);
    QTRY_COMPARE(m_line, QByteArray("help\r"));
}

void TestFormProgram::failedOpenShowsErrorOnce()
{
    child<QComboBox>("ComBox")->setEditText("/dev/quellnode-missing");
    m_modal->expect(ModalAnswerer::button(QMessageBox::Yes));
    m_modal->expect(ModalAnswerer::button(QMessageBox::Ok));
    click("version");
    QCOMPARE(m_modal->seen().size(), 2);
    QCOMPARE(m_modal->seen().at(1), "Błąd|Could not open device /dev/quellnode-missing");
    QVERIFY(!m_window->link().isOpen());
    QCOMPARE(child<QLabel>("Status")->text(), "Status: rozłączono");
    QCOMPARE(statusColour(), QColor(255, 0, 0));
}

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
    QTest::newRow("yes sends the controller's text")
        << true << QList<int>{QMessageBox::Yes} << QByteArray("settingsseret\r\n");
    QTest::newRow("no sends nothing") << true << QList<int>{QMessageBox::No} << QByteArray();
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
    if (portOpen)
        QCOMPARE(m_modal->seen().first(),
                 "Reset ustawień|Czy na pewno chcesz przywrócić ustawienia fabryczne urządzenia?");
    if (!expected.isEmpty())
        QTRY_COMPARE(m_line, expected);
    else
        QVERIFY(!QSignalSpy(m_pty, &PseudoTerminal::received).wait(100));
}

void TestFormProgram::login_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("code sent with CR LF") << false << "1234" << QByteArray("1234\r\n");
    QTest::newRow("blanks and letters unchanged") << false << " 12 ab" << QByteArray(" 12 ab\r\n");
    QTest::newRow("empty OK sends CR LF") << false << "" << QByteArray("\r\n");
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
        masked = edit && edit->echoMode() == QLineEdit::Password;
        (cancel ? ModalAnswerer::reject() : ModalAnswerer::input(code))(modal);
    });
    click("zaloguj");
    QCOMPARE(m_modal->seen(), QStringList{"Quellnode|Wprowadź kod:"});
    QVERIFY(masked);
    QTRY_COMPARE(m_line, expected);
    QVERIFY(!m_window->console().data().contains(code.toUtf8()) || code.isEmpty());
}

void TestFormProgram::receivedBytesReachTheConsole()
{
    openPort();
    m_pty->write("Quellnode v1.0\r\n");
    m_pty->write(QByteArray("\xc5", 1));
    m_pty->write(QByteArray("\x81\0\r", 3));
    QTRY_COMPARE(m_window->console().data(), QByteArray("Quellnode v1.0\r\n\xc5\x81\0\r", 20));
}

void TestFormProgram::clearKeepsCommandLine()
{
    openPort();
    m_pty->write("something\r\n");
    QTRY_VERIFY(!m_window->console().isEmpty());
    child<QComboBox>("ComboBox")->setEditText("typed");
    click("ClearBtn");
    QVERIFY(m_window->console().isEmpty());
    QCOMPARE(child<QComboBox>("ComboBox")->currentText(), "typed");
    m_pty->write("more");
    QTRY_COMPARE(m_window->console().data(), QByteArray("more"));
    child<QAction>("MenuItem7")->trigger();
    QVERIFY(m_window->console().isEmpty());
}

void TestFormProgram::saveWritesExactBytes()
{
    openPort();
    const QByteArray bytes("line\r\nbare cr\rbare lf\n\xff\xfe invalid, \xc5\x81 and no end", 44);
    m_pty->write(bytes);
    QTRY_COMPARE(m_window->console().data(), bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath("console.log");
    m_modal->expect(ModalAnswerer::saveAs(path));
    child<QAction>("MenuItem8")->trigger();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);

    // Cancelling writes nothing.
    const QString other = dir.filePath("other.log");
    m_modal->expect(ModalAnswerer::reject());
    child<QAction>("MenuItem8")->trigger();
    QVERIFY(!QFile::exists(other));
}

void TestFormProgram::failedSaveReportsAndKeepsConsole()
{
    openPort();
    m_pty->write("keep me");
    QTRY_COMPARE(m_window->console().data(), QByteArray("keep me"));
    QTemporaryDir dir;
    const QString path = dir.filePath("no-such-folder/console.log");
    m_modal->expect(ModalAnswerer::saveAs(path));
    m_modal->expect(ModalAnswerer::button(QMessageBox::Ok));
    child<QAction>("MenuItem8")->trigger();
    QCOMPARE(m_modal->seen().size(), 2);
    QVERIFY2(m_modal->seen().at(1).startsWith("Błąd|Nie można zapisać pliku " + path),
             qPrintable(m_modal->seen().at(1)));
    QCOMPARE(m_window->console().data(), QByteArray("keep me"));
}

void TestFormProgram::vanishedDeviceClosesPortOnce()
{
    openPort();
    m_pty->write("before the loss\r\n");
    QTRY_COMPARE(m_window->console().data(), QByteArray("before the loss\r\n"));
    m_modal->expect(ModalAnswerer::button(QMessageBox::Ok));
    m_pty->hangUp();
    QTRY_COMPARE(m_modal->seen().size(), 1);
    QVERIFY2(m_modal->seen().first().startsWith("Błąd|Utracono połączenie z urządzeniem"),
             qPrintable(m_modal->seen().first()));
    QVERIFY(!m_window->link().isOpen());
    QCOMPARE(child<QLabel>("Status")->text(), "Status: rozłączono");
    QCOMPARE(m_window->console().data(), QByteArray("before the loss\r\n"));
    QVERIFY(!QSignalSpy(&m_window->link(), &SerialLink::deviceLost).wait(300));
    QCOMPARE(m_modal->seen().size(), 1);
}

// While a dialog opened from a handler is showing, nothing more reaches the console; what
// came meanwhile follows, whole and in order, once it closes.
void TestFormProgram::noReentryWhileModalDialogIsOpen()
{
    openPort();
    m_pty->write("first ");
    QTRY_COMPARE(m_window->console().data(), QByteArray("first "));
    QByteArray duringDialog;
    m_modal->expect([&](QWidget *modal) {
        m_pty->write("during the dialog");
        QTRY_COMPARE_WITH_TIMEOUT(m_window->link().bytesWaiting(), 17, 5000);
        duringDialog = m_window->console().data();
        ModalAnswerer::input("1234")(modal);
    });
    // The dialog is opened from inside the receive path, as the login prompt does.
    connect(&m_window->console(), &ConsoleBuffer::appended, this, [this] {
        if (m_window->console().data().endsWith("second"))
            QMetaObject::invokeMethod(child<QPushButton>("zaloguj"), "click");
    });
    m_pty->write("second");
    QTRY_COMPARE(m_window->console().data(), QByteArray("first secondduring the dialog"));
    QCOMPARE(duringDialog, QByteArray("first second"));
    QTRY_COMPARE(m_line, QByteArray("1234\r\n"));
}

void TestFormProgram::pageChangeRequests_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("portName"); // empty: the pseudo-terminal
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QByteArray>("expected");
    const QList<int> none;
    const int yes = QMessageBox::Yes, no = QMessageBox::No, ok = QMessageBox::Ok;
    QTest::newRow("control panel, declined twice: asked for each request")
        << 0 << QString() << QList<int>{no, no} << 2 << QByteArray();
    QTest::newRow("control panel, accepted once: both requests back to back")
        << 0 << QString() << QList<int>{yes} << 1 << QByteArray("setread\r\ninpread\r\n");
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
        child<QComboBox>("ComBox")->setEditText(portName);
    for (int a : answers)
        m_modal->expect(ModalAnswerer::button(a));
    child<QTabWidget>("PageControl")->setCurrentIndex(page);
    QCOMPARE(child<QTabWidget>("PageControl")->currentIndex(), page); // the switch happens
    QCOMPARE(m_modal->seen().size(), answers.size());
    QCOMPARE(m_modal->seen().count(QStringLiteral("Ostrzeżenie|Nie ustanowiono połączenia z "
                                                  "urządzeniem, czy chcesz ustanowić połączenie?")),
             questions);
    if (!expected.isEmpty())
        QTRY_COMPARE(m_line, expected);
    // Back to the console: nothing is sent, whatever the connection state.
    child<QTabWidget>("PageControl")->setCurrentIndex(6);
    QVERIFY(!QSignalSpy(m_pty, &PseudoTerminal::received).wait(100));
    QCOMPARE(m_line, expected);
}

// The console ending in four hyphen-minus starts the login by itself; the list framed just
// before the prompt is read after the login returns.
void TestFormProgram::loginPromptStartsLogin_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<bool>("login");
    QTest::newRow("four hyphen-minus") << QByteArray("Podaj kod:----") << true;
    QTest::newRow("five hyphen-minus") << QByteArray("Podaj kod:-----") << true;
    QTest::newRow("line end after them") << QByteArray("Podaj kod:----\r\n") << false;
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
    QTRY_COMPARE(m_window->console().data(), received);
    if (login) {
        QTRY_COMPARE(m_line, QByteArray("4321\r\n"));
        QCOMPARE(m_modal->seen(), QStringList{"Quellnode|Wprowadź kod:"});
    } else {
        QVERIFY(!QSignalSpy(m_pty, &PseudoTerminal::received).wait(100));
        QVERIFY(m_modal->seen().isEmpty());
    }
}

void TestFormProgram::aboutWindowOpensOnce()
{
    child<QAction>("MenuItem9")->trigger();
    TFormLicencje *about = m_window->aboutWindow();
    QVERIFY(about->isVisible());
    QCOMPARE(about->windowTitle(), "O programie");
    auto *pages = about->findChild<QTabWidget *>("PageControl1");
    QCOMPARE(pages->currentWidget()->objectName(), "TabSheet1");
    pages->setCurrentIndex(0);
    about->findChild<QPushButton *>("BtnZamknijBiblioteki")->click();
    QVERIFY(!about->isVisible());
    child<QAction>("MenuItem9")->trigger();
    child<QAction>("MenuItem9")->trigger();
    QVERIFY(about->isVisible());
    QCOMPARE(pages->currentWidget()->objectName(), "Lcencja");
    QCOMPARE(m_window->findChildren<TFormLicencje *>().size(), 1);
    QVERIFY(!about->isModal());
}

void TestFormProgram::closingWindowClosesPort()
{
    openPort();
    m_window->close();
    QVERIFY(!m_window->link().isOpen());
}

QTEST_MAIN(TestFormProgram)
#include "tst_formprogram.moc"
