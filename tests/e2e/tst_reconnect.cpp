// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "desk.h"
#include "eventbarrier.h"
#include "link/linksettings.h"
#include "link/portinfo.h"
#include "person.h"
#include "pseudoterminal.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A controller behind an adapter that is pulled out and plugged in again, as the simulator
// plays it: the line hangs up after a number of commands and a new one is opened. The port is
// typed as a stable link (as udev's /dev/serial/by-id names an adapter), re-pointed at the new
// line the way a replugged adapter's node comes back under the same name.
class TestReconnect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void backAfterUnplug();
    void backUnderANewNameIsShownAndRemembered();
    void noReconnection_data();
    void noReconnection();
    void runningLogGoesOnAcrossLoss();

private:
    // The desk with the controller's line behind the link, logged in: two commands.
    bool startAtTheLink(int dropAfterCommands);
    // The adapter back: a new line, and the link pointing at it.
    bool plugInAgain();
    // Two more commands, after whose answers the controller's line hangs up; ends with the
    // one loss message answered.
    void pullOut();
    QLabel *status() const { return m_desk->find<QLabel>("Status"); }

    std::unique_ptr<Desk> m_desk;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_link;
};

void TestReconnect::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestReconnect::init()
{
    QFile::remove(LinkSettings::fileName());
    m_dir = std::make_unique<QTemporaryDir>();
    m_link = m_dir->filePath("quellnode");
}

void TestReconnect::cleanup()
{
    const QStringList seen = m_desk->modal().seen();
    const int unexpected = m_desk->modal().unexpected();
    const bool allUsed = m_desk->modal().allUsed();
    m_desk.reset();
    m_dir.reset();
    QVERIFY2(unexpected == 0, qPrintable(seen.join(QLatin1String(" / "))));
    QVERIFY2(allUsed, "an expected dialog never came");
}

bool TestReconnect::startAtTheLink(int dropAfterCommands)
{
    SimOptions options = Desk::quietOptions();
    options.dropAfterCommands = dropAfterCommands;
    m_desk = std::make_unique<Desk>(options);
    QString error;
    if (!m_desk->start(&error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    if (!QFile::link(m_desk->sim().devicePath(), m_link))
        return false;
    Person::typeInto(m_desk->find<QComboBox>("ComBox"), m_link);
    m_desk->logIn();
    return m_desk->window().link().isOpen() && m_desk->window().link().devicePath() == m_link;
}

bool TestReconnect::plugInAgain()
{
    QString error;
    if (!m_desk->sim().start(&error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return QFile::remove(m_link) && QFile::link(m_desk->sim().devicePath(), m_link);
}

void TestReconnect::pullOut()
{
    QSignalSpy dropped(&m_desk->sim(), &SimController::lineDropped);
    const int seen = m_desk->modal().seen().size();
    m_desk->type("help");
    QTRY_VERIFY(m_desk->console().contains("Komendy:"));
    m_desk->modal().expect(ModalAnswerer::button(QMessageBox::Ok));
    m_desk->type("version");
    QTRY_COMPARE(dropped.size(), 1);
    QTRY_COMPARE(m_desk->modal().seen().size(), seen + 1);
    QVERIFY2(m_desk->modal().seen().last().startsWith("Błąd|Utracono połączenie z urządzeniem " +
                                                      m_link + ":"),
             qPrintable(m_desk->modal().seen().last()));
    QVERIFY(!m_desk->window().link().isOpen());
    QCOMPARE(status()->text(), "Status: rozłączono");
}

// Loss, one message, return, green label with the device and the time, nothing sent on
// reconnecting; the next command finds the controller locked, which asks for its code, and
// once logged in again a command is answered.
void TestReconnect::backAfterUnplug()
{
    QVERIFY(startAtTheLink(4)); // version, the code, help, version
    SimController &sim = m_desk->sim();
    pullOut();
    QVERIFY(m_desk->window().reconnectWatch().isWatching());

    QSignalSpy received(&sim, &SimController::bytesReceived);
    QVERIFY(plugInAgain());
    QTRY_COMPARE_WITH_TIMEOUT(status()->text(), "Status: połączono", 5000);
    QCOMPARE(status()->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    QVERIFY2(QRegularExpression("^Połączono ponownie z urządzeniem " +
                                QRegularExpression::escape(m_link) + " o \\d\\d:\\d\\d:\\d\\d\\.$")
                 .match(status()->toolTip())
                 .hasMatch(),
             qPrintable(status()->toolTip()));
    QVERIFY(m_desk->window().link().isOpen());
    QVERIFY(!m_desk->window().reconnectWatch().isWatching());
    QVERIFY(m_desk->window().statusBar()->currentMessage().isEmpty());

    const int commandsBefore = m_desk->commands().size();
    m_desk->modal().expect(ModalAnswerer::input(QString::fromLatin1(sim.code())));
    m_desk->type("version");
    QTRY_VERIFY(sim.isUnlocked());
    // The first bytes on the new line are the command typed after reconnecting.
    QVERIFY(!received.isEmpty());
    QVERIFY2(received.first().first().toByteArray().startsWith("version\r"),
             received.first().first().toByteArray().constData());
    QTRY_COMPARE(m_desk->console().count("Zalogowano"), 2);
    m_desk->type("version");
    const QByteArray version = sim.setting(SimSettings::Field::VERSION);
    QTRY_VERIFY(m_desk->console().endsWith(version + "\r\n"));
    QCOMPARE(m_desk->commands().mid(commandsBefore),
             (QByteArrayList{"version", sim.code(), "version"}));
    QCOMPARE(m_desk->modal().seenTexts().filter("Utracono").size(), 1);
    QCOMPARE(m_desk->console(), sim.line().written());
}

// The adapter comes back under another name (another USB socket): the port box shows where
// it was opened, and that is the port the next start selects.
void TestReconnect::backUnderANewNameIsShownAndRemembered()
{
    QList<PortInfo> listed;
    const auto adapterAt = [](const QString &path) {
        PortInfo port;
        port.name = path;
        port.path = path;
        port.serialNumber = QStringLiteral("QN0001");
        port.hasIds = true;
        port.vendorId = 0x0403;
        port.productId = 0x6001;
        return port;
    };
    listed.append(adapterAt(m_link));
    QVERIFY(startAtTheLink(4));
    m_desk->window().setPortSource([&listed] { return listed; });
    // Opened again by hand, so that the window knows the adapter as the list tells it.
    Person::click(m_desk->find<QWidget>("OpenComBtn"));
    Person::click(m_desk->find<QWidget>("OpenComBtn"));
    QVERIFY(m_desk->window().link().isOpen());
    pullOut();
    listed.clear();

    const QString newName = m_dir->filePath("quellnode-usb2");
    QString error;
    QVERIFY2(m_desk->sim().start(&error), qPrintable(error));
    QVERIFY(QFile::remove(m_link));
    QVERIFY(QFile::link(m_desk->sim().devicePath(), newName));
    listed.append(adapterAt(newName));
    m_desk->window().deviceMonitor().check();

    QTRY_COMPARE_WITH_TIMEOUT(status()->text(), "Status: połączono", 5000);
    QCOMPARE(m_desk->window().link().devicePath(), newName);
    QCOMPARE(m_desk->find<QComboBox>("ComBox")->currentText(), newName);
    QCOMPARE(LinkSettings::lastPort(), newName);
}

void TestReconnect::noReconnection_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("switched off in the menu") << "switched off";
    QTest::newRow("another port opened after the loss") << "another port";
    QTest::newRow("closed by hand before the unplug") << "closed by hand";
}

void TestReconnect::noReconnection()
{
    QFETCH(QString, how);
    QVERIFY(startAtTheLink(4));
    TFormProgram &window = m_desk->window();
    if (how == "switched off") {
        auto *item = m_desk->find<QAction>("MenuAutoReconnect");
        Person::chooseMenuItem(window.menuBar(), item);
        QVERIFY(!item->isChecked());
        pullOut();
    } else if (how == "another port") {
        pullOut();
        QVERIFY(window.reconnectWatch().isWatching());
        PseudoTerminal other;
        QVERIFY(other.open());
        Person::typeInto(m_desk->find<QComboBox>("ComBox"), other.slavePath());
        Person::click(m_desk->find<QWidget>("OpenComBtn"));
        QCOMPARE(window.link().devicePath(), other.slavePath());
        Person::click(m_desk->find<QWidget>("OpenComBtn"));
        QVERIFY(!window.link().isOpen());
    } else {
        Person::click(m_desk->find<QWidget>("OpenComBtn"));
        QVERIFY(!window.link().isOpen());
        m_desk->sim().line().hangUp();
    }
    QVERIFY(!window.reconnectWatch().isWatching());

    QVERIFY(plugInAgain());
    // The watch takes no looks of its own (checked above); the one left, the list of devices
    // telling of a change, is taken now.
    window.deviceMonitor().check();
    QVERIFY(EventBarrier::queuedCallsRan());
    QVERIFY(!window.link().isOpen());
    QCOMPARE(status()->text(), "Status: rozłączono");
    QCOMPARE(m_desk->modal().seenTexts().filter("Utracono").size(),
             how == "closed by hand" ? 0 : 1);
}

QTEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"

// The running log keeps going across the loss and the return of the device, with a line of
// its own for each, and otherwise holds exactly what the console received meanwhile.
void TestReconnect::runningLogGoesOnAcrossLoss()
{
    QVERIFY(startAtTheLink(4));
    const QString logPath = m_dir->filePath("running.log");
    m_desk->modal().expect(ModalAnswerer::runningLog(logPath, false));
    auto *item = m_desk->find<QAction>("MenuRunningLog");
    Person::chooseMenuItem(m_desk->window().menuBar(), item);
    QTRY_VERIFY(m_desk->modal().allUsed());
    const qsizetype from = m_desk->console().size();

    pullOut();
    QVERIFY(item->isChecked());
    QVERIFY(plugInAgain());
    QTRY_COMPARE_WITH_TIMEOUT(status()->text(), "Status: połączono", 5000);
    m_desk->modal().expect(ModalAnswerer::input(QString::fromLatin1(m_desk->sim().code())));
    m_desk->type("version");
    QTRY_COMPARE(m_desk->console().count("Zalogowano"), 2);
    QVERIFY(item->isChecked());

    QFile file(logPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString log = QString::fromUtf8(file.readAll());
    const QString stamp = QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} ");
    const QRegularExpression lost(stamp + "--- Utracono połączenie z urządzeniem " +
                                  QRegularExpression::escape(m_link) + " ---\\r\\n");
    const QRegularExpression back(stamp + "--- Połączono ponownie z urządzeniem " +
                                  QRegularExpression::escape(m_link) + " ---\\r\\n");
    // Each note stands on a line of its own, the loss first.
    const qsizetype lostAt = log.indexOf(lost);
    const qsizetype backAt = log.indexOf(back);
    QVERIFY2(lostAt >= 0 && backAt > lostAt, qPrintable(log));
    log.remove(back).remove(lost);
    QCOMPARE(log.toUtf8(), m_desk->console().mid(from));
}
