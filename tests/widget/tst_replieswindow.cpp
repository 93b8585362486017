// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/tformprogram.h"
#include "childbyname.h"
#include "modalanswerer.h"
#include "person.h"
#include "pseudoterminal.h"
#include "replies/settings.h"
#include "userstep.h"
#include "windowonline.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

// What the main window makes of the controller's replies: whole console texts arrive over a
// real pseudo-terminal, and the record, the page controls and the error box are compared.
class TestRepliesWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void settingsDump_data();
    void settingsDump();
    void inputReading_data();
    void inputReading();
    void numberList_data();
    void numberList();
    void valuesFromTheDumpGoBackAsTheyCame_data();
    void valuesFromTheDumpGoBackAsTheyCame();

private:
    template <typename T> T *child(const QString &name) const
    {
        return childByName<T>(m_window, name);
    }
    QString text(const char *edit) const { return child<QLineEdit>(edit)->text(); }
    void receive(const QByteArray &bytes);
    // A click on the tab of the page, with the page's requests checked and then forgotten.
    void showPage(int page, const QByteArray &requests);
    // One user step on the shown page: "click NAME", "mark NAME" (a check box or radio
    // button) or "type NAME TEXT" (a click into the field, then TEXT over what it holds).
    void perform(const QString &step);
    // Everything the window wrote so far is `expected`: a line written after it arrives right
    // behind it, so nothing else came before (or comes in between).
    void expectOnTheLine(const QByteArray &expected) { m_desk->expectOnTheLine(expected); }
    QByteArray &wire() { return m_desk->line(); } // what the tool wrote

    std::unique_ptr<WindowOnLine> m_desk;
    // Short names for what the desk holds.
    PseudoTerminal *m_pty = nullptr;
    TFormProgram *m_window = nullptr;
    ModalAnswerer *m_modal = nullptr;
};

namespace {

const char Sep = '\x1e';

// A settings dump's items: NAME, TIME, GPRSAPN and HTTPURL set, every other item "vN".
QList<QByteArray> dumpItems(const QByteArray &gprs = "\"internet\",\"jan\",\"tajne\"")
{
    QList<QByteArray> items;
    for (int i = 0; i < 42; ++i)
        items << "v" + QByteArray::number(i);
    items[int(SettingsField::TIME)] = "7";
    items[int(SettingsField::NAME)] = "Kotłownia";
    items[int(SettingsField::GPRSAPN)] = gprs;
    items[int(SettingsField::HTTPURL)] = "http://example.org/q.php";
    return items;
}

QByteArray frame(char start, const QList<QByteArray> &items, char end, const QByteArray &tail)
{
    QByteArray out = "earlier text\r\n";
    out += start;
    out += items.join(Sep);
    out += QByteArray(4, end);
    return out + tail;
}

QByteArray dump(const QList<QByteArray> &items, const QByteArray &tail = "\r\n")
{
    return frame('*', items, '#', tail);
}

} // namespace

void TestRepliesWindow::init()
{
    m_desk = std::make_unique<WindowOnLine>();
    QVERIFY(m_desk->start());
    m_pty = &m_desk->pty();
    m_window = &m_desk->window();
    m_modal = &m_desk->modal();
    Person::click(child<QWidget>("OpenComBtn"));
    QVERIFY(m_window->link().isOpen());
    // Texts the user typed: a reply that is not recognised, or stops early, leaves them. Each
    // page asks for the settings as it is shown; the line is then clear for the test.
    const struct
    {
        int page;
        QByteArray requests;
        QList<const char *> edits;
    } typed[] = {{int(PageIndex::GsmConfiguration), "setread\r\n", {"EdAPN", "EdUser", "EdPWD"}},
                 {int(PageIndex::Setting), "setread\r\n", {"EdURL"}},
                 {int(PageIndex::ControlPanel), "setread\r\ninpread\r\n", {"EdTime1"}}};
    for (const auto &[page, requests, edits] : typed) {
        showPage(page, requests);
        for (const char *edit : edits)
            perform(QStringLiteral("type %1 typed %1").arg(QLatin1String(edit)));
    }
    showPage(int(PageIndex::Console), QByteArray());
}

void TestRepliesWindow::cleanup()
{
    QCOMPARE(m_modal->unexpected(), 0);
    QVERIFY(m_modal->allUsed());
    m_desk.reset();
}

void TestRepliesWindow::receive(const QByteArray &bytes)
{
    m_pty->write(bytes);
    QTRY_COMPARE(m_window->consoleBuffer().data(), bytes);
}

void TestRepliesWindow::showPage(int page, const QByteArray &requests)
{
    Person::clickTab(child<QTabWidget>("PageControl"), page);
    QCOMPARE(child<QTabWidget>("PageControl")->currentIndex(), page);
    expectOnTheLine(requests);
    wire().clear();
}

void TestRepliesWindow::perform(const QString &step)
{
    const UserStep parsed = UserStep::parse(step);
    const QString &verb = parsed.verb;
    auto *control = child<QWidget>(parsed.name);
    if (verb == QLatin1String("click")) {
        Person::click(control);
    } else if (verb == QLatin1String("mark")) {
        Person::clickMark(qobject_cast<QAbstractButton *>(control));
    } else if (verb == QLatin1String("type")) {
        Person::click(control);
        Person::retype(parsed.rest);
    } else {
        qFatal("unknown step %s", qPrintable(step));
    }
}

void TestRepliesWindow::settingsDump_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QString>("name");      // Settings NAME afterwards
    QTest::addColumn<QStringList>("edits"); // EdAPN, EdUser, EdPWD, EdURL, EdTime1
    QTest::addColumn<QString>("error");     // the error box's text, or empty

    const QStringList typed{"typed EdAPN", "typed EdUser", "typed EdPWD", "typed EdURL",
                            "typed EdTime1"};
    const QStringList filled{"internet", "jan", "tajne", "http://example.org/q.php", "7"};
    const QString name = QString::fromUtf8("Kotłownia");

    QTest::newRow("42 items, two trailing bytes")
        << dump(dumpItems()) << name << filled << QString();
    QTest::newRow("separator after item 42: the empty 43rd entry is not used")
        << dump(dumpItems() << QByteArray()) << name << filled << QString();
    QTest::newRow("three trailing bytes: not recognised")
        << dump(dumpItems(), "\r\n\r") << QString() << typed << QString();
    QTest::newRow("a further line in the same chunk: not recognised")
        << dump(dumpItems(), "\r\nOK\r\n") << QString() << typed << QString();
    QList<QByteArray> short41 = dumpItems();
    short41.removeLast();
    QTest::newRow("41 items: fields up to 40 stored, then the error")
        << dump(short41) << name << typed
        << QString::fromUtf8("Niepełna odpowiedź urządzenia: brak pozycji 41 (HTTPURL) listy "
                             "ustawień.");
    QTest::newRow("empty GPRS item: EdAPN emptied, then the error")
        << dump(dumpItems(" ")) << name
        << QStringList{"", "typed EdUser", "typed EdPWD", "typed EdURL", "typed EdTime1"}
        << QString::fromUtf8("Niepełna odpowiedź urządzenia: brak pozycji 1 (użytkownik) "
                             "wartości GPRSAPN.");
    QTest::newRow("GPRS value over 30 bytes: cut, then split")
        << dump(dumpItems("\"internet.example\",\"jan\",\"tajne\"")) << name
        << QStringList{"internet.example", "jan", "taj", "http://example.org/q.php", "7"}
        << QString();
}

void TestRepliesWindow::settingsDump()
{
    QFETCH(QByteArray, received);
    QFETCH(QString, name);
    QFETCH(QStringList, edits);
    QFETCH(QString, error);
    if (!error.isEmpty())
        m_modal->expect(ModalAnswerer::button(QMessageBox::Ok));
    receive(received);
    if (!error.isEmpty())
        QTRY_COMPARE(m_modal->seen(), QStringList{QString::fromUtf8("Błąd|") + error});
    QCOMPARE(m_window->settings().text(SettingsField::NAME), name);
    QCOMPARE(
        (QStringList{text("EdAPN"), text("EdUser"), text("EdPWD"), text("EdURL"), text("EdTime1")}),
        edits);
    expectOnTheLine(QByteArray()); // a reply never makes the tool send anything
}

void TestRepliesWindow::inputReading_data()
{
    QTest::addColumn<QList<QByteArray>>("outputs"); // entries 24 to 28
    QTest::addColumn<QList<bool>>("ticks");
    QTest::newRow("1 0 1 0 0") << QList<QByteArray>{"1", "0", "1", "0", "0"}
                               << QList<bool>{true, false, true, false, false};
    QTest::newRow("01 and 1-blank untick") << QList<QByteArray>{"01", "1 ", "1", "1", "0"}
                                           << QList<bool>{false, false, true, true, false};
}

void TestRepliesWindow::inputReading()
{
    QFETCH(QList<QByteArray>, outputs);
    QFETCH(QList<bool>, ticks);
    auto *grid = child<QTableWidget>("StringGrid1");
    QList<QByteArray> items;
    for (int i = 0; i < 24; ++i)
        items << "r" + QByteArray::number(i);
    items << outputs;
    receive(frame('!', items, '@', "\r\n"));
    for (int k = 0; k < 5; ++k)
        QCOMPARE(child<QCheckBox>(QStringLiteral("CheckOUTItem%1").arg(k))->isChecked(),
                 ticks.at(k));
    QCOMPARE(grid->item(1, 1)->text(), "r0");
    QCOMPARE(grid->item(12, 1)->text(), "r11");
    QCOMPARE(grid->item(8, 3)->text(), "r19");
    QCOMPARE(grid->item(4, 5)->text(), "r23");
    QCOMPARE(grid->item(6, 5)->text(), QString::fromLatin1(outputs.at(0)));
    // Cells the reading never writes.
    for (const auto &[row, column] : {std::pair{5, 5}, {9, 3}, {12, 3}, {11, 5}, {12, 5}})
        QVERIFY(!grid->item(row, column) || grid->item(row, column)->text().isEmpty());
    expectOnTheLine(QByteArray()); // no "on=" or "off=" from a reading
}

void TestRepliesWindow::numberList_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("empty slot between two numbers")
        << frame('^', {"111", "", "333"}, '&', "\r\n\r\n") << QStringList{"111", " ", "333"};
    QTest::newRow("empty payload: one empty entry")
        << frame('^', {}, '&', "\r\n\r\n") << QStringList{""};
}

void TestRepliesWindow::numberList()
{
    QFETCH(QByteArray, received);
    QFETCH(QStringList, entries);
    receive(received);
    auto *list = child<QListWidget>("ListBoxNumRead1");
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    QCOMPARE(shown, entries);
    QCOMPARE(list->currentRow(), -1);
}

// The record's fields hold bytes cut at their capacity, or not UTF-8 at all. A field the dump
// filled and the user left as it is sends those bytes; a field typed over sends UTF-8.
void TestRepliesWindow::valuesFromTheDumpGoBackAsTheyCame_data()
{
    QTest::addColumn<int>("item"); // the dump's item that carries the value
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("page");
    QTest::addColumn<QByteArray>("requests"); // the page's own, as it is shown
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("sent");

    const int gprs = int(SettingsField::GPRSAPN), url = int(SettingsField::HTTPURL),
              time = int(SettingsField::TIME);
    const int gsm = int(PageIndex::GsmConfiguration), general = int(PageIndex::Setting),
              control = int(PageIndex::ControlPanel), numbers = int(PageIndex::NumbersSettings);
    const QByteArray settingsRequest("setread\r\n");
    const QByteArray controlRequests("setread\r\ninpread\r\n");

    // 30 bytes are kept: the password's part ends with the Ł's first byte, the byte after it
    // standing for the closing quote.
    QTest::newRow("GPRS password cut inside a letter, BtAPN")
        << gprs << QByteArray("\"internet\",\"jan\",\"tajne12345\xc5\x81x\"") << gsm
        << settingsRequest << QStringList{"click BtAPN"}
        << QByteArray("gprsapn=\"internet\",\"jan\",\"tajne12345\xc5\"\r\n");
    QTest::newRow("GPRS access point not UTF-8, BtAPN")
        << gprs << QByteArray("\"iot\xb3.pl\",\"jan\",\"tajne\"") << gsm << settingsRequest
        << QStringList{"click BtAPN"} << QByteArray("gprsapn=\"iot\xb3.pl\",\"jan\",\"tajne\"\r\n");
    QTest::newRow("GPRS access point retyped, the others as they came")
        << gprs << QByteArray("\"iot\xb3.com\",\"j\xb3n\",\"tajne12345\xc5\x81x\"") << gsm
        << settingsRequest << QStringList{"type EdAPN iot.pl", "click BtAPN"}
        << QByteArray("gprsapn=\"iot.pl\",\"j\xb3n\",\"tajne12345\xc5\"\r\n");

    const QByteArray longUrl = "http://example.org/" + QByteArray(180, 'u'); // 199 bytes
    QTest::newRow("URL cut inside a letter, UstawURL")
        << url << longUrl + "\xc5\x81" << general << settingsRequest
        << QStringList{"click UstawURL"} << "httpurl=" + longUrl + "\xc5\r\n";
    QTest::newRow("URL not UTF-8, UstawURL")
        << url << QByteArray("http://example.org/kot\xb3ownia") << general << settingsRequest
        << QStringList{"click UstawURL"}
        << QByteArray("httpurl=http://example.org/kot\xb3ownia\r\n");
    QTest::newRow("URL not UTF-8, retyped goes out as UTF-8")
        << url << QByteArray("http://example.org/kot\xb3ownia") << general << settingsRequest
        << QStringList{"type EdURL http://example.org/kotłownia", "click UstawURL"}
        << QByteArray("httpurl=http://example.org/kot\xc5\x82ownia\r\n");

    // TIME keeps 10 bytes.
    const QByteArray cutDelay("123456789\xc5\x81");
    QTest::newRow("delay cut inside a letter, BtReboot")
        << time << cutDelay << control << controlRequests
        << QStringList{"mark CheckOUTItem1", "click BtReboot"}
        << QByteArray("on=1\r\ninpread\r\nreboot=1,t123456789\xc5\r\n");
    QTest::newRow("delay not UTF-8, BtReboot")
        << time << QByteArray("1\xb3") << control << controlRequests
        << QStringList{"mark CheckOUTItem1", "click BtReboot"}
        << QByteArray("on=1\r\ninpread\r\nreboot=1,t1\xb3\r\n");
    QTest::newRow("delay not UTF-8, retyped goes out as UTF-8")
        << time << QByteArray("1\xb3") << control << controlRequests
        << QStringList{"mark CheckOUTItem1", "type EdTime1 1ł", "click BtReboot"}
        << QByteArray("on=1\r\ninpread\r\nreboot=1,t1\xc5\x82\r\n");
    QTest::newRow("delay cut inside a letter, call reaction")
        << time << cutDelay << numbers << QByteArray("numread=1\r\n")
        << QStringList{"mark callItem0", "mark OUTxItem2", "click Zastosuj"}
        << QByteArray("call=reboot=2,t123456789\xc5\r\n");
    QTest::newRow("delay not UTF-8, call reaction")
        << time << QByteArray("1\xb3") << numbers << QByteArray("numread=1\r\n")
        << QStringList{"mark callItem0", "mark OUTxItem2", "click Zastosuj"}
        << QByteArray("call=reboot=2,t1\xb3\r\n");
}

void TestRepliesWindow::valuesFromTheDumpGoBackAsTheyCame()
{
    QFETCH(int, item);
    QFETCH(QByteArray, value);
    QFETCH(int, page);
    QFETCH(QByteArray, requests);
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, sent);
    QList<QByteArray> items = dumpItems();
    items[item] = value;
    receive(dump(items));
    showPage(page, requests);
    for (const QString &step : steps)
        perform(step);
    expectOnTheLine(sent);
}

QTEST_MAIN(TestRepliesWindow)
#include "tst_replieswindow.moc"
