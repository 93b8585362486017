// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The built program as a person meets it: its own process on a private X server, the
// controller simulator at the other end of the line, and nothing but real X input. Clicks land
// on the centres of visible controls, found in the harness's own copy of the same forms; keys
// go to whatever window the X server gives them to. What reaches the controller is read from
// the simulator's log of received bytes.

#include "formmap.h"
#include "xdesk.h"
#include "xserver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

namespace {

// Long enough for a loaded two-core machine; every wait ends as soon as its condition holds.
constexpr int WaitMs = 5000;

const QString ShotDir = QStringLiteral(REALWINDOW_DIR "/screenshots");

// The windows whose titles are checked, as the titles are kept.
const QString MainWindow = QStringLiteral("main window");
const QString CodeDialog = QStringLiteral("code dialog");
const QString AboutWindow = QStringLiteral("About window");

// The child processes end with the test however it ends, a crash or a kill included.
void endWithTheTest()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

} // namespace

class TestRealWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // One session of one program, from its start to "Wyjdź": each step begins where the one
    // before left the program, so they run in this order and the first that fails ends it.
    void sessionFromStartToExit();

private:
    void startsDisconnectedAndTakesTypingInThePortBox();
    void zalogujWithThePortClosedAsksFirst();
    void openComPortButtonOpensTheTypedPort();
    void zalogujSendsTheCodeTypedIntoItsDialog();
    void returnInTheCommandLineSendsTheLineWithCr();
    void ctrlFOpensTheFindBarAndEscapeClosesIt();
    void timeGutterFromTheMenu();
    void quickCommandButtonSendsItsCommand(const QByteArray &button, const QByteArray &sent);
    void selectingAPageSendsItsRequests(const QByteArray &page, const QString &caption,
                                        QByteArray sent);
    void aboutWindowOpensFromTheMenuAndCloses();
    void windowTitles();
    void openComPortButtonClosesAndWyjdzEndsTheProgram();

    // Everything the simulator has received, in order.
    QByteArray received() const;
    // The visible window of the program that is not the main window; 0 while there is none
    // or more than one.
    WId otherWindow();
    bool isShown(WId window);
    // A picture of the window once it has stopped changing (replies are still being drawn
    // for a moment after a request leaves).
    QImage settled(WId window);

    void click(WId window, const QRect &where, const char *what);
    void expectSent(const QByteArray &bytes);
    void saveShot(WId window, const QString &name);

    QTemporaryDir m_dir;
    QString m_link;
    QProcess m_sim;
    QProcess m_program;
    XDesk m_desk;
    std::unique_ptr<FormMap> m_map;
    WId m_main = 0;
    // All the bytes the program should have sent so far.
    QByteArray m_expected;
    // Window titles as seen, checked together by windowTitles().
    QHash<QString, QString> m_titles;
};

// A failed action leaves its own mess behind: these end the step there when it failed.
#define CLICK(window, where, what)                                                                 \
    do {                                                                                           \
        click(window, where, what);                                                                \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

#define EXPECT_SENT(bytes)                                                                         \
    do {                                                                                           \
        expectSent(bytes);                                                                         \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

void TestRealWindow::initTestCase()
{
    QVERIFY2(m_dir.isValid(), qPrintable(m_dir.errorString()));
    QVERIFY(QDir().mkpath(ShotDir));
    m_link = m_dir.filePath(QStringLiteral("sim"));

    m_sim.setProgram(QStringLiteral(QUELLNODE_SIM));
    m_sim.setArguments({QStringLiteral("--link"), m_link, QStringLiteral("--log"),
                        m_dir.filePath(QStringLiteral("received.bin")), QStringLiteral("--drift"),
                        QStringLiteral("0"), QStringLiteral("--seed"), QStringLiteral("1")});
    m_sim.setProcessChannelMode(QProcess::ForwardedChannels);
    m_sim.setChildProcessModifier(endWithTheTest);
    m_sim.start();
    QVERIFY2(m_sim.waitForStarted(WaitMs), qPrintable(m_sim.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_link), WaitMs);

    m_map = std::make_unique<FormMap>();

    m_program.setProgram(QStringLiteral(QUELLNODE_TOOLS));
    m_program.setWorkingDirectory(m_dir.path());
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.setChildProcessModifier(endWithTheTest);
    m_program.start();
    QVERIFY2(m_program.waitForStarted(WaitMs), qPrintable(m_program.errorString()));
    QTRY_COMPARE_WITH_TIMEOUT(m_desk.visibleWindows(m_program.processId()).size(), 1, WaitMs);
    m_main = m_desk.visibleWindows(m_program.processId()).constFirst();
    m_titles.insert(MainWindow, m_desk.windowName(m_main));

    // The copy the clicks are aimed by must be laid out as the program is.
    QCOMPARE(m_desk.geometry(m_main).size(), m_map->windowSize());

    // The X server runs without a window manager; give the new window the focus as one does
    // when a window appears.
    QVERIFY2(m_desk.focus(m_main), qPrintable(m_desk.lastError()));
}

void TestRealWindow::cleanupTestCase()
{
    for (QProcess *process : {&m_program, &m_sim}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(WaitMs))
            process->kill();
        process->waitForFinished(WaitMs);
    }
    m_map.reset();
}

QByteArray TestRealWindow::received() const
{
    QFile log(m_dir.filePath(QStringLiteral("received.bin")));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

WId TestRealWindow::otherWindow()
{
    QList<WId> windows = m_desk.visibleWindows(m_program.processId());
    windows.removeAll(m_main);
    return windows.size() == 1 ? windows.constFirst() : 0;
}

bool TestRealWindow::isShown(WId window)
{
    return m_desk.visibleWindows(m_program.processId()).contains(window);
}

QImage TestRealWindow::settled(WId window)
{
    QImage before = m_desk.grab(window);
    for (int tries = 0; tries < 30; ++tries) {
        QTest::qWait(100);
        QImage now = m_desk.grab(window);
        if (now == before)
            break;
        before = std::move(now);
    }
    return before;
}

void TestRealWindow::click(WId window, const QRect &where, const char *what)
{
    QVERIFY2(!where.isEmpty(), what);
    QVERIFY2(m_desk.click(window, where.center()), qPrintable(m_desk.lastError()));
}

// The bytes must follow what was sent before, exactly and with nothing after them.
void TestRealWindow::expectSent(const QByteArray &bytes)
{
    m_expected += bytes;
    QTRY_COMPARE_WITH_TIMEOUT(received(), m_expected, WaitMs);
}

void TestRealWindow::saveShot(WId window, const QString &name)
{
    const QString path = QDir(ShotDir).filePath(name + QStringLiteral(".png"));
    QVERIFY2(settled(window).save(path), qPrintable(path));
}

// Runs one step, named in the log; the session ends at the first step that fails.
#define STEP(name, call)                                                                           \
    do {                                                                                           \
        qInfo("step: %s", name);                                                                   \
        call;                                                                                      \
        if (QTest::currentTestFailed()) {                                                          \
            qWarning("the session ended in the step: %s", name);                                   \
            return;                                                                                \
        }                                                                                          \
    } while (false)

void TestRealWindow::sessionFromStartToExit()
{
    STEP("starts disconnected and takes typing in the port box",
         startsDisconnectedAndTakesTypingInThePortBox());
    STEP("Zaloguj with the port closed asks first", zalogujWithThePortClosedAsksFirst());
    STEP("OPEN/CLOSE COM port opens the typed port", openComPortButtonOpensTheTypedPort());
    STEP("Zaloguj sends the code typed into its dialog", zalogujSendsTheCodeTypedIntoItsDialog());
    STEP("Return in the command line sends the line with CR",
         returnInTheCommandLineSendsTheLineWithCr());
    STEP("Ctrl+F opens the find bar and Escape closes it", ctrlFOpensTheFindBarAndEscapeClosesIt());
    STEP("the time gutter from the menu", timeGutterFromTheMenu());

    struct QuickCommand
    {
        const char *name;
        QByteArray button;
        QByteArray sent;
    };
    const QuickCommand quickCommands[] = {
        {"signal? sends signal without the question mark", "signal", "signal\r\n"},
        {"ptread sends ptread? with the question mark", "ptread", "ptread?\r\n"},
        {"acdprint=0 sends adcprint=0", "adcprint0", "adcprint=0\r\n"}};
    for (const QuickCommand &row : quickCommands)
        STEP(row.name, quickCommandButtonSendsItsCommand(row.button, row.sent));

    struct Page
    {
        const char *name;
        QByteArray page;
        QString caption;
        QByteArray sent;
    };
    // In tab order, from the Console page that is shown at start.
    const Page pages[] = {
        {"Panel Kontroli reads settings, then inputs", "ControlPanel",
         QStringLiteral("Panel Kontroli"), "setread\r\ninpread\r\n"},
        {"Configuracja Zdarzeń reads settings", "EventsConfig",
         QStringLiteral("Configuracja Zdarzeń"), "setread\r\n"},
        {"Ustawienia ogólne reads settings", "Setting", QStringLiteral("Ustawienia ogólne"),
         "setread\r\n"},
        {"Ustawienia GSM reads settings", "GsmConfiguration", QStringLiteral("Ustawienia GSM"),
         "setread\r\n"},
        {"Ustawienia Numerów reads the numbers", "NumbersSettings",
         QStringLiteral("Ustawienia Numerów"), "numread=1\r\n"},
        // The chart page is the tool's own: it asks for nothing. The Konsola step's check,
        // that a command sent after it arrives with nothing before it, covers this one too.
        {"Wykresy sends nothing", "Charts", QStringLiteral("Wykresy"), "(checked next)"},
        {"Konsola sends nothing", "Console", QStringLiteral("Konsola"), QByteArray()}};
    for (const Page &row : pages)
        STEP(row.name, selectingAPageSendsItsRequests(row.page, row.caption, row.sent));

    STEP("the About window opens from the menu and closes", aboutWindowOpensFromTheMenuAndCloses());
    STEP("window titles", windowTitles());
    STEP("OPEN/CLOSE COM port closes and Wyjdź ends the program",
         openComPortButtonClosesAndWyjdzEndsTheProgram());
}

void TestRealWindow::startsDisconnectedAndTakesTypingInThePortBox()
{
    QTRY_COMPARE_WITH_TIMEOUT(m_desk.grab(m_main, m_map->control("Status")),
                              m_map->statusArea(false), WaitMs);
    saveShot(m_main, QStringLiteral("0-start"));
    QCOMPARE(received(), QByteArray());

    // The port box holds the focus: select its text and type over it, as a person does. The
    // port that OPEN/CLOSE COM port opens below is the proof of where the keys went.
    QVERIFY2(m_desk.key(QStringLiteral("ctrl+a")), qPrintable(m_desk.lastError()));
    QVERIFY2(m_desk.type(m_link), qPrintable(m_desk.lastError()));
}

void TestRealWindow::zalogujWithThePortClosedAsksFirst()
{
    CLICK(m_main, m_map->control("zaloguj"), "zaloguj");
    WId question = 0;
    QTRY_VERIFY_WITH_TIMEOUT((question = otherWindow()) != 0, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_desk.focusedWindow(), question, WaitMs);
    saveShot(question, QStringLiteral("1-connection-question"));

    // Escape answers No: no code is asked for and nothing is sent.
    QVERIFY2(m_desk.key(QStringLiteral("Escape")), qPrintable(m_desk.lastError()));
    QTRY_VERIFY_WITH_TIMEOUT(!isShown(question), WaitMs);
    QCOMPARE(otherWindow(), WId(0));
}

void TestRealWindow::openComPortButtonOpensTheTypedPort()
{
    CLICK(m_main, m_map->control("OpenComBtn"), "OpenComBtn");
    QTRY_COMPARE_WITH_TIMEOUT(m_desk.grab(m_main, m_map->control("Status")),
                              m_map->statusArea(true), WaitMs);
}

void TestRealWindow::zalogujSendsTheCodeTypedIntoItsDialog()
{
    CLICK(m_main, m_map->control("zaloguj"), "zaloguj");
    WId dialog = 0;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = otherWindow()) != 0, WaitMs);
    m_titles.insert(CodeDialog, m_desk.windowName(dialog));
    QTRY_COMPARE_WITH_TIMEOUT(m_desk.focusedWindow(), dialog, WaitMs);
    saveShot(dialog, QStringLiteral("2-code-dialog"));

    QVERIFY2(m_desk.type(QStringLiteral("1234")), qPrintable(m_desk.lastError()));
    QVERIFY2(m_desk.key(QStringLiteral("Return")), qPrintable(m_desk.lastError()));
    QTRY_VERIFY_WITH_TIMEOUT(!isShown(dialog), WaitMs);
    EXPECT_SENT("1234\r\n");
}

void TestRealWindow::returnInTheCommandLineSendsTheLineWithCr()
{
    CLICK(m_main, m_map->control("ComboBox"), "ComboBox");
    QVERIFY2(m_desk.type(QStringLiteral("VERSION")), qPrintable(m_desk.lastError()));
    QVERIFY2(m_desk.key(QStringLiteral("Return")), qPrintable(m_desk.lastError()));
    EXPECT_SENT("VERSION\r");
}

// The find bar with real keys: Ctrl+F in the console opens it under the console, the typed
// text is found, Escape closes it; nothing goes to the controller meanwhile.
void TestRealWindow::ctrlFOpensTheFindBarAndEscapeClosesIt()
{
    const QRect console = m_map->control("Memo");
    // The bottom of the console, where the bar comes.
    const QRect barArea(console.left(), console.bottom() - 40, console.width(), 40);
    CLICK(m_main, console, "Memo");
    const QImage before = settled(m_main).copy(barArea);
    QVERIFY2(m_desk.key(QStringLiteral("ctrl+f")), qPrintable(m_desk.lastError()));
    QTRY_VERIFY_WITH_TIMEOUT(m_desk.grab(m_main, barArea) != before, WaitMs);
    // The controller's answer to the unknown command typed before.
    QVERIFY2(m_desk.type(QStringLiteral("komenda")), qPrintable(m_desk.lastError()));
    saveShot(m_main, QStringLiteral("findbar"));
    QVERIFY2(m_desk.key(QStringLiteral("Escape")), qPrintable(m_desk.lastError()));
    QTRY_VERIFY_WITH_TIMEOUT(m_desk.grab(m_main, barArea).copy(0, 30, barArea.width(), 10) ==
                                 before.copy(0, 30, barArea.width(), 10),
                             WaitMs);
    EXPECT_SENT("");
}

// "Pokaż czas odbioru", the last item of "Tekst", chosen with real input: the receive times
// appear in a gutter left of the console's text, and go again when it is chosen once more.
void TestRealWindow::timeGutterFromTheMenu()
{
    const QRect console = m_map->control("Memo");
    const QRect gutter(console.left() + 2, console.top() + 2, 70, 30);
    const QImage before = settled(m_main).copy(gutter);
    const auto chooseLastTekstItem = [this] {
        CLICK(m_main, m_map->menuItem(QStringLiteral("Tekst")), "Tekst");
        QVERIFY2(m_desk.key(QStringLiteral("Up")), qPrintable(m_desk.lastError()));
        QVERIFY2(m_desk.key(QStringLiteral("Return")), qPrintable(m_desk.lastError()));
    };
    chooseLastTekstItem();
    QTRY_VERIFY_WITH_TIMEOUT(m_desk.grab(m_main, gutter) != before, WaitMs);
    saveShot(m_main, QStringLiteral("timegutter"));
    chooseLastTekstItem();
    QTRY_VERIFY_WITH_TIMEOUT(m_desk.grab(m_main, gutter) == before, WaitMs);
    EXPECT_SENT("");
}

void TestRealWindow::quickCommandButtonSendsItsCommand(const QByteArray &button,
                                                       const QByteArray &sent)
{
    CLICK(m_main, m_map->control(button.constData()), button.constData());
    EXPECT_SENT(sent);
}

void TestRealWindow::selectingAPageSendsItsRequests(const QByteArray &page, const QString &caption,
                                                    QByteArray sent)
{
    QCOMPARE(m_map->tabCaption(page.constData()), caption);
    CLICK(m_main, m_map->tab(page.constData()), page.constData());
    if (sent == "(checked next)") {
        saveShot(m_main, QStringLiteral("3-page-") + QString::fromLatin1(page));
        return;
    }
    if (sent.isEmpty()) {
        // Silence cannot be waited for; a command sent after the switch must arrive with
        // nothing before it.
        CLICK(m_main, m_map->control("version"), "version");
        sent = "version\r\n";
    }
    EXPECT_SENT(sent);
    saveShot(m_main, QStringLiteral("3-page-") + QString::fromLatin1(page));
}

void TestRealWindow::aboutWindowOpensFromTheMenuAndCloses()
{
    CLICK(m_main, m_map->menuItem(QStringLiteral("O programie")), "menu item O programie");
    WId about = 0;
    QTRY_VERIFY_WITH_TIMEOUT((about = otherWindow()) != 0, WaitMs);
    m_titles.insert(AboutWindow, m_desk.windowName(about));
    saveShot(about, QStringLiteral("4-about"));

    // Placed at the centre of the screen, in the size its form gives.
    const QRect placed = m_desk.geometry(about);
    QCOMPARE(placed.size(), m_map->aboutSize());
    const QPoint offCentre =
        placed.center() - QGuiApplication::primaryScreen()->geometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 2,
             qPrintable(QStringLiteral("About window at %1,%2").arg(placed.x()).arg(placed.y())));

    CLICK(about, m_map->aboutControl("BtnZamknijBiblioteki"), "BtnZamknijBiblioteki");
    QTRY_VERIFY_WITH_TIMEOUT(!isShown(about), WaitMs);
    QVERIFY(isShown(m_main));
}

void TestRealWindow::windowTitles()
{
    const QList<std::pair<QString, QString>> titles{{MainWindow, QStringLiteral("QuellnodeTools")},
                                                    {CodeDialog, QStringLiteral("Quellnode")},
                                                    {AboutWindow, QStringLiteral("O programie")}};
    for (const auto &[window, title] : titles) {
        QVERIFY2(m_titles.contains(window), qPrintable(window + " was never shown"));
        QCOMPARE(m_titles.value(window), title);
    }
}

void TestRealWindow::openComPortButtonClosesAndWyjdzEndsTheProgram()
{
    CLICK(m_main, m_map->control("OpenComBtn"), "OpenComBtn");
    QTRY_COMPARE_WITH_TIMEOUT(m_desk.grab(m_main, m_map->control("Status")),
                              m_map->statusArea(false), WaitMs);

    CLICK(m_main, m_map->control("Button2"), "Button2");
    QTRY_COMPARE_WITH_TIMEOUT(m_program.state(), QProcess::NotRunning, WaitMs);
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.exitCode(), 0);
    QCOMPARE(received(), m_expected);
}

int main(int argc, char *argv[])
{
    // The harness and the program share one X server of their own; every other test stays
    // offscreen.
    XServer server;
    if (!server.startAsDisplay(QStringLiteral(REALWINDOW_DIR "/xvfb.log"), "tst_realwindow"))
        return 1;

    QApplication app(argc, argv);
    TestRealWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_realwindow.moc"
