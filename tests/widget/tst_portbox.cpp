// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/tformprogram.h"
#include "childbyname.h"
#include "gui/portcombobox.h"
#include "link/linksettings.h"
#include "link/portinfo.h"
#include "link/translation.h"
#include "modalanswerer.h"
#include "person.h"
#include "pseudoterminal.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

PortInfo adapter(const QString &name, const QString &serial = QString())
{
    return {name,   "/dev/" + name, QStringLiteral("FT232R USB UART"), QStringLiteral("FTDI"),
            serial, QString()};
}

QStringList comNames()
{
    QStringList names;
    for (int n = 1; n <= 20; ++n)
        names << QStringLiteral("COM%1").arg(n);
    return names;
}

} // namespace

// The port box and the link with adapters on a desk: the devices listed after COM1..COM20 as
// they come and go, the text in the box left as the user has it, the port remembered between
// runs, the reconnection switch, the open error naming the adapters present, and an adapter
// known again by its serial number under a new name. The machine's devices are given by the
// test, as a pseudo-terminal is never listed by the system.
class TestPortBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listFollowsTheHardware_data();
    void listFollowsTheHardware();
    void chosenAdapterPulledOut();
    void rememberedPortAtStart_data();
    void rememberedPortAtStart();
    void reconnectionSwitchRemembered();
    void openErrorNamesAdaptersPresent();
    void adapterBackUnderANewName();

private:
    void newWindow();
    template <typename T = QWidget> T *child(const char *name) const
    {
        return childByName<T>(m_window.get(), QLatin1String(name));
    }
    QStringList items() const;

    QList<PortInfo> m_ports; // what the machine has now
    std::unique_ptr<TFormProgram> m_window;
    std::unique_ptr<ModalAnswerer> m_modal;
};

void TestPortBox::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(installPolishTranslation(qApp));
}

void TestPortBox::init()
{
    QFile::remove(LinkSettings::fileName());
    m_ports.clear();
    m_modal = std::make_unique<ModalAnswerer>();
    newWindow();
}

void TestPortBox::cleanup()
{
    QCOMPARE(m_modal->unexpected(), 0);
    QVERIFY2(m_modal->allUsed(), "an expected dialog never came");
    m_window.reset();
    m_modal.reset();
}

// A start of the program: a new window that lists the devices of m_ports.
void TestPortBox::newWindow()
{
    m_window.reset();
    m_window = std::make_unique<TFormProgram>();
    m_window->setPortSource([this] { return m_ports; });
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

QStringList TestPortBox::items() const
{
    auto *box = child<QComboBox>("ComBox");
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

void TestPortBox::listFollowsTheHardware_data()
{
    QTest::addColumn<QList<PortInfo>>("before");
    QTest::addColumn<QList<PortInfo>>("after");
    QTest::addColumn<QString>("typed");   // empty: COM3 as at start
    QTest::addColumn<bool>("byDropDown"); // else by the kernel's word while the window is up

    const PortInfo usb0 = adapter("ttyUSB0", "A10KZP3X");
    const PortInfo acm0 = adapter("ttyACM0");
    QTest::newRow("adapter plugged in, COM3 chosen")
        << QList<PortInfo>{} << QList{usb0} << QString() << false;
    QTest::newRow("adapter pulled out, its name typed")
        << QList{usb0} << QList<PortInfo>{} << "ttyUSB0" << false;
    QTest::newRow("second adapter, a path half typed")
        << QList{usb0} << QList{usb0, acm0} << "/dev/tty" << false;
    QTest::newRow("adapters swapped, seen on opening the drop-down")
        << QList{usb0} << QList{acm0} << "ttyUSB" << true;
}

void TestPortBox::listFollowsTheHardware()
{
    QFETCH(QList<PortInfo>, before);
    QFETCH(QList<PortInfo>, after);
    QFETCH(QString, typed);
    QFETCH(bool, byDropDown);

    m_ports = before;
    newWindow();
    auto *box = child<QComboBox>("ComBox");
    QStringList expected = comNames();
    for (const PortInfo &port : before)
        expected << port.name;
    QCOMPARE(items(), expected);
    if (!typed.isEmpty())
        Person::typeInto(box, typed);
    const QString text = box->currentText();
    QCOMPARE(text, typed.isEmpty() ? QStringLiteral("COM3") : typed);
    const int cursor = box->lineEdit()->cursorPosition();

    m_ports = after;
    if (byDropDown) {
        const QPoint arrow(box->width() - 6, box->height() / 2);
        Person::click(box, arrow);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QVERIFY(box->view()->isVisible());
        QCOMPARE(box->view()->model()->rowCount(), 20 + after.size());
        Person::key(Qt::Key_Escape, {}, QApplication::activePopupWidget()->windowHandle());
        QTRY_VERIFY(!QApplication::activePopupWidget());
    } else {
        // Stands in for the kernel's word that a device came or went.
        m_window->deviceMonitor().check();
    }

    expected = comNames();
    for (const PortInfo &port : after)
        expected << port.name;
    QCOMPARE(items(), expected);
    for (int i = 0; i < after.size(); ++i)
        QCOMPARE(box->itemData(20 + i, Qt::ToolTipRole).toString().section('\n', 0, 0),
                 after.at(i).path);
    QCOMPARE(box->currentText(), text);
    if (!byDropDown)
        QCOMPARE(box->lineEdit()->cursorPosition(), cursor);
}

// The item the user chose goes with its adapter; the name stays in the box, as typed text.
void TestPortBox::chosenAdapterPulledOut()
{
    m_ports = {adapter("ttyUSB0", "A10KZP3X"), adapter("ttyACM0")};
    newWindow();
    auto *box = child<QComboBox>("ComBox");
    Person::click(box, QPoint(box->width() - 6, box->height() / 2));
    QTRY_VERIFY(box->view()->isVisible());
    Person::clickItem(box->view(), box->view()->model()->index(20, 0));
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(box->currentIndex(), 20);
    QCOMPARE(box->currentText(), "ttyUSB0");

    m_ports = {adapter("ttyACM0")};
    m_window->deviceMonitor().check();
    QCOMPARE(items(), comNames() << "ttyACM0");
    QCOMPARE(box->currentText(), "ttyUSB0");

    // Plugged in again: its item is chosen again.
    m_ports = {adapter("ttyACM0"), adapter("ttyUSB0", "A10KZP3X")};
    m_window->deviceMonitor().check();
    QCOMPARE(box->currentIndex(), 21);
    QCOMPARE(box->currentText(), "ttyUSB0");
}

void TestPortBox::rememberedPortAtStart_data()
{
    QTest::addColumn<QString>("opened"); // typed and opened; "pty": the pseudo-terminal's path
    QTest::addColumn<bool>("listed");    // the pseudo-terminal is among the devices listed
    QTest::addColumn<QString>("atStart");

    QTest::newRow("first start") << QString() << false << "COM3";
    QTest::newRow("path that opened") << "pty" << false << "pty";
    QTest::newRow("listed device that opened") << "pty" << true << "pty";
    QTest::newRow("path that failed to open") << "/dev/quellnode-missing" << false << "COM3";
}

void TestPortBox::rememberedPortAtStart()
{
    QFETCH(QString, opened);
    QFETCH(bool, listed);
    QFETCH(QString, atStart);

    PseudoTerminal pty;
    QVERIFY(pty.open());
    // Listed by the name a user types: what follows /dev/.
    const QString ptyName = pty.slavePath().mid(5);
    if (listed)
        m_ports = {PortInfo{ptyName, pty.slavePath(), "pseudo-terminal", {}, {}, {}}};
    const auto spelled = [&](const QString &name) {
        return name == "pty" ? (listed ? ptyName : pty.slavePath()) : name;
    };
    newWindow();
    if (!opened.isEmpty()) {
        const bool opens = opened == "pty";
        Person::typeInto(child<QComboBox>("ComBox"), spelled(opened));
        if (!opens)
            m_modal->expect(ModalAnswerer::button(QMessageBox::Ok));
        Person::click(child("OpenComBtn"));
        QCOMPARE(m_window->link().isOpen(), opens);
    }

    newWindow();
    auto *box = child<QComboBox>("ComBox");
    QCOMPARE(box->currentText(), spelled(atStart));
    if (atStart == "COM3")
        QCOMPARE(box->currentIndex(), 2);
    if (listed)
        QCOMPARE(box->currentIndex(), 20);
    QVERIFY(!m_window->link().isOpen()); // remembered, not opened
}

void TestPortBox::reconnectionSwitchRemembered()
{
    auto *item = child<QAction>("MenuAutoReconnect");
    QCOMPARE(item->text(), "Łącz ponownie automatycznie");
    QVERIFY(item->isCheckable());
    QVERIFY(item->isChecked());
    Person::chooseMenuItem(m_window->menuBar(), item);
    QVERIFY(!item->isChecked());

    newWindow();
    item = child<QAction>("MenuAutoReconnect");
    QVERIFY(!item->isChecked());
    Person::chooseMenuItem(m_window->menuBar(), item);
    QVERIFY(item->isChecked());
    newWindow();
    QVERIFY(child<QAction>("MenuAutoReconnect")->isChecked());
}

void TestPortBox::openErrorNamesAdaptersPresent()
{
    m_ports = {adapter("ttyUSB0"), PortInfo{"ttyS0", "/dev/ttyS0", {}, {}, {}, {}}};
    m_window->deviceMonitor().check();
    Person::typeInto(child<QComboBox>("ComBox"), "ttyUSB-quellnode");
    m_modal->expect(ModalAnswerer::button(QMessageBox::Ok));
    Person::click(child("OpenComBtn"));
    QCOMPARE(m_modal->seen(),
             QStringList{"Błąd|Could not open device /dev/ttyUSB-quellnode\nUrządzenie "
                         "/dev/ttyUSB-quellnode nie istnieje. Porty szeregowe obecne w tym "
                         "komputerze: ttyUSB0 (FT232R USB UART), ttyS0."});
    QCOMPARE(child<QLabel>("Status")->text(), "Status: rozłączono");
}

// Plugged into another USB socket, an adapter may come back under another name: it is the
// same adapter by its serial number, and the tool opens it under its new name. Nothing is sent.
void TestPortBox::adapterBackUnderANewName()
{
    auto first = std::make_unique<PseudoTerminal>();
    QVERIFY(first->open());
    QByteArray sent;
    connect(first.get(), &PseudoTerminal::received, this,
            [&sent](const QByteArray &d) { sent += d; });
    m_ports = {
        PortInfo{"quellnode-a", first->slavePath(), "FT232R USB UART", "FTDI", "A10KZP3X", {}}};
    m_window->deviceMonitor().check();
    Person::typeInto(child<QComboBox>("ComBox"), first->slavePath());
    Person::click(child("OpenComBtn"));
    QVERIFY(m_window->link().isOpen());

    // Its new name is taken while the old one is still in use, so it cannot be the old one.
    PseudoTerminal second;
    QVERIFY(second.open());
    QVERIFY(second.slavePath() != first->slavePath());
    QByteArray sentAgain;
    connect(&second, &PseudoTerminal::received, this,
            [&sentAgain](const QByteArray &d) { sentAgain += d; });

    // Pulled out: the node goes, and the list with it.
    m_modal->expect(ModalAnswerer::button(QMessageBox::Ok));
    first->hangUp();
    m_ports.clear();
    QTRY_COMPARE(m_modal->seen().size(), 1);
    QVERIFY(m_modal->seen().first().startsWith("Błąd|Utracono połączenie z urządzeniem"));
    QVERIFY(m_window->reconnectWatch().isWatching());

    // Plugged in elsewhere, under a name of its own.
    m_ports = {
        PortInfo{"quellnode-b", second.slavePath(), "FT232R USB UART", "FTDI", "A10KZP3X", {}}};
    QTRY_VERIFY(m_window->link().isOpen());
    QCOMPARE(m_window->link().devicePath(), second.slavePath());
    auto *status = child<QLabel>("Status");
    QCOMPARE(status->text(), "Status: połączono");
    QCOMPARE(status->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    QVERIFY2(QRegularExpression("^Połączono ponownie z urządzeniem " +
                                QRegularExpression::escape(second.slavePath()) +
                                " o \\d\\d:\\d\\d:\\d\\d\\.$")
                 .match(status->toolTip())
                 .hasMatch(),
             qPrintable(status->toolTip()));
    QVERIFY(!m_window->reconnectWatch().isWatching());
    QCOMPARE(m_modal->seen().size(), 1);
    // Nothing went out on reconnecting: the next line the tool writes arrives first.
    QVERIFY(m_window->link().send("sentinel\r\n"));
    QTRY_COMPARE(sentAgain, QByteArray("sentinel\r\n"));
    QCOMPARE(sent, QByteArray());
}

QTEST_MAIN(TestPortBox)
#include "tst_portbox.moc"
