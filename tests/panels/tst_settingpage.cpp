// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "childbyname.h"
#include "fakecontext.h"
#include "modalanswerer.h"
#include "person.h"

#include "panels/settingpage.h"
#include "replies/settings.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

const QString Caption = QStringLiteral("Quellnode Tools");
const QString Success = QStringLiteral("Zmiana kodu powiodła się");
// The CR LF is part of the expected text, since commands() compares whole strings: a plain LF in
// the page's message would fail the mismatch rows.
const QString Mismatch = QStringLiteral(
    "Zmiana kodu nie powiodła się, hasła do siebie nie pasują\r\nProszę spróbować ponownie");
const QString CodePrompt = QStringLiteral("Wprowadź nowy kod:");
const QString CodeAgainPrompt = QStringLiteral("Wprowadź ponownie nowy kod:");
const QString NamePrompt = QStringLiteral("Wprowadź nazwę urządzenia:");
const QString AutosendPrompt = QStringLiteral("Wprowadź co jaki czas (s) będą wysyłane dane.\r\n"
                                              "Cyfra 0 wyłącza automatyczne wysyłanie:");

// Joins title and prompt with a bar, the form in which ModalAnswerer::seen() reports an input
// dialog: dialog(CodePrompt) gives "Quellnode Tools|Wprowadź nowy kod:".
QString dialog(const QString &prompt)
{
    return Caption + QLatin1Char('|') + prompt;
}

// The message boxes carry the title without the blank, so Caption cannot be reused here.
QString notice(const QString &text)
{
    return QStringLiteral("QuellnodeTools|") + text;
}

// A shown page attached to a fake context. Tests press its buttons by object name and then read
// what reached context.wire.
struct Fixture
{
    Fixture()
    {
        page.attach(&context);
        page.show();
        // The tests click and type, so the window must hold the focus first. qFatal ends the
        // program, whereas a failing QVERIFY would only return from this constructor and let the
        // test go on.
        if (!QTest::qWaitForWindowActive(&page))
            qFatal("the page did not become active");
    }

    QPushButton *button(const QString &name) { return childByName<QPushButton>(&page, name); }
    QLineEdit *url() { return page.findChild<QLineEdit *>(QStringLiteral("EdURL")); }
    void press(const QString &name) { Person::click(button(name)); }
    // A click into EdURL, then the text typed over what it holds.
    void typeUrl(const QString &text)
    {
        Person::click(url());
        Person::retype(text);
    }

    // Declared before the page, so it is built first and destroyed last: the page is given a
    // pointer to it and must not outlive it.
    FakeContext context;
    SettingPage page;
};

// Listed in the expected tab order, which tabOrderFollowsTheRows() relies on. EdURL is missing
// because it is no button; that test puts it in.
const QStringList AllButtons = {QStringLiteral("ZmienKodAutoryzacji"),
                                QStringLiteral("ZmienNazwe"),
                                QStringLiteral("httpver10"),
                                QStringLiteral("httpver11"),
                                QStringLiteral("UstawURL"),
                                QStringLiteral("Bthttpautosend"),
                                QStringLiteral("reseton"),
                                QStringLiteral("resetoff"),
                                QStringLiteral("BtUpgrade")};

} // namespace

// Each test builds its own Fixture, so wire bytes, guard questions and the stored name start fresh
// for every data row. A slot ending in _data fills the table for the slot of the same name, which
// QTest then runs once per row.
class TestSettingPage : public QObject
{
    Q_OBJECT

private slots:
    void controls();
    void tabOrderFollowsTheRows();
    void commands_data();
    void commands();
    void dumpUrlReplacesTypedText();
    void nameGoesBackAsStored_data();
    void nameGoesBackAsStored();
};

// Checks the page as it stands before any dump or click.
void TestSettingPage::controls()
{
    Fixture f;
    QCOMPARE(f.page.objectName(), QStringLiteral("Setting"));
    const struct
    {
        const char *name;
        const char *caption;
    } buttons[] = {
        {"ZmienNazwe", "Zmień nazwę urządzenia"},
        {"BtUpgrade", "Przełącz w tryb UPGRADE – konieczny program QN3_upgrade.exe"},
        {"UstawURL", "Ustaw URL"},
        {"httpver10", "Ustaw protokół HTTP w wersji 1.0"},
        {"httpver11", "Ustaw protokół HTTP w wersji 1.1"},
        {"Bthttpautosend", "httpautosend"},
        {"reseton", "TAK zresetuj do ustawień fabrycznych po restarcie"},
        {"ZmienKodAutoryzacji", "Zmień kod autoryzacji"},
        {"resetoff", "NIE resetuj do ustawień fabrycznych po restarcie"},
    };
    for (const auto &expected : buttons) {
        QPushButton *button = f.button(QString::fromUtf8(expected.name));
        QCOMPARE(button->text(), QString::fromUtf8(expected.caption));
        // The button's name is the failure message, because this line is the same for the whole
        // table and would not tell which entry failed.
        QVERIFY2(button->isEnabled(), expected.name);
        QVERIFY2(button->toolTip().isEmpty(), expected.name);
    }
    // findChildren searches the whole page, so a button added there but not to the table above
    // makes the count differ and fails the test.
    QCOMPARE(f.page.findChildren<QPushButton *>().size(), int(std::size(buttons)));
    QCOMPARE(f.page.findChild<QLabel *>(QStringLiteral("Label15"))->text(),
             QStringLiteral("HttpUrl:"));
    QVERIFY(f.url()->text().isEmpty());
    QVERIFY(f.url()->toolTip().isEmpty());
    // Reads the colour from the palette's Button role, not from drawn pixels, so a colour set in
    // some other way would not be seen here.
    QCOMPARE(f.button(QStringLiteral("reseton"))->palette().color(QPalette::Button),
             QColor(0, 128, 0));
    QCOMPARE(f.button(QStringLiteral("resetoff"))->palette().color(QPalette::Button),
             QColor(255, 0, 0));
}

void TestSettingPage::tabOrderFollowsTheRows()
{
    Fixture f;
    QStringList order;
    // The focus chain is a ring, so the walk starts behind the page and ends when it comes round
    // to the page again.
    for (QWidget *w = f.page.nextInFocusChain(); w != &f.page; w = w->nextInFocusChain()) {
        // The ring also holds widgets that Tab skips, such as labels. Qt::StrongFocus contains the
        // TabFocus bit and passes, NoFocus and ClickFocus do not.
        if (f.page.isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            order << w->objectName();
    }
    QStringList expected = AllButtons;
    // Index 4 lies between httpver11 at 3 and UstawURL, which moves to 5: the field comes right
    // before the button that sends it.
    expected.insert(4, QStringLiteral("EdURL"));
    QCOMPARE(order, expected);
}

// Each row is one press of one button. The values must follow the column order and types; QTest
// turns a plain literal into a QString, so the byte column needs QByteArray written out.
void TestSettingPage::commands_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("portClosed"); // the guard asks and the user says Yes
    QTest::addColumn<QString>("name");    // Settings.NAME from the last dump
    QTest::addColumn<QString>("typedUrl");
    // One answer per window in the order they open; a message box takes one too, which is why the
    // code rows have three.
    QTest::addColumn<QStringList>("answers");
    // Everything sent during the press, line end included. Empty means that nothing may go out.
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QStringList>("seen");
    // One letter per input dialog and none for a message box: the two code prompts give "PP", the
    // name and period prompts "N".
    QTest::addColumn<QString>("echo");

    const QString code = QStringLiteral("ZmienKodAutoryzacji");
    const QStringList codeDialogs = {dialog(CodePrompt), dialog(CodeAgainPrompt)};
    QTest::newRow("code: entries agree, sent then success")
        << code << false << QString() << QString() << QStringList{"type:Ab12", "type:Ab12", "ok"}
        << QByteArray("code=Ab12\r\n") << (codeDialogs + QStringList{notice(Success)}) << "PP";
    // The entries are compared with regard to case, so ab12 and AB12 do not match and the wire
    // stays empty.
    QTest::newRow("code: entries differ only in case, nothing sent")
        << code << false << QString() << QString() << QStringList{"type:ab12", "type:AB12", "ok"}
        << QByteArray() << (codeDialogs + QStringList{notice(Mismatch)}) << "PP";
    QTest::newRow("code: both cancelled agree, empty code sent")
        << code << false << QString() << QString() << QStringList{"cancel", "cancel", "ok"}
        << QByteArray("code=\r\n") << (codeDialogs + QStringList{notice(Success)}) << "PP";
    // A cancelled prompt counts as an empty entry and does not end the exchange: the second prompt
    // still opens, and "" against "1234" is a mismatch.
    QTest::newRow("code: first cancelled, second still asked, mismatch")
        << code << false << QString() << QString() << QStringList{"cancel", "type:1234", "ok"}
        << QByteArray() << (codeDialogs + QStringList{notice(Mismatch)}) << "PP";
    // The guard's question is answered through the fake context, so it does not appear among the
    // seen dialogs; commands() counts it separately.
    QTest::newRow("code: after the guard opened the port")
        << code << true << QString() << QString() << QStringList{"type:9", "type:9", "ok"}
        << QByteArray("code=9\r\n") << (codeDialogs + QStringList{notice(Success)}) << "PP";

    const QString name = QStringLiteral("ZmienNazwe");
    // Typing replaces the preset, so nothing of "Stara" is left. The name goes out in UTF-8: ą is
    // C4 85 and ę is C4 99.
    QTest::newRow("name: typed over the preset")
        << name << false << QStringLiteral("Stara") << QString()
        << QStringList{"type:Nowa nazwa ąę"} << QByteArray("name=Nowa nazwa \xc4\x85\xc4\x99\r\n")
        << QStringList{dialog(NamePrompt)} << "N";
    QTest::newRow("name: cancelled re-sends the preset")
        << name << false << QStringLiteral("Quellnode 1") << QString() << QStringList{"cancel"}
        << QByteArray("name=Quellnode 1\r\n") << QStringList{dialog(NamePrompt)} << "N";
    QTest::newRow("name: cancelled before any dump sends it empty")
        << name << false << QString() << QString() << QStringList{"cancel"}
        << QByteArray("name=\r\n") << QStringList{dialog(NamePrompt)} << "N";

    // The caption says 1.0, but the command carries a single digit: 0 for version 1.0, 1 for
    // version 1.1.
    QTest::newRow("httpver10 sends the digit 0")
        << "httpver10" << false << QString() << QString() << QStringList()
        << QByteArray("httpver=0\r\n") << QStringList() << "";
    QTest::newRow("httpver11 sends the digit 1")
        << "httpver11" << false << QString() << QString() << QStringList()
        << QByteArray("httpver=1\r\n") << QStringList() << "";

    // Blanks at both ends, quotes and the comma must survive: the URL is neither trimmed nor
    // escaped.
    QTest::newRow("url: typed text goes out unchanged")
        << "UstawURL" << false << QString() << QStringLiteral(" http://a.pl/x?b=\"1\",c ")
        << QStringList() << QByteArray("httpurl= http://a.pl/x?b=\"1\",c \r\n") << QStringList()
        << "";
    QTest::newRow("url: empty field")
        << "UstawURL" << false << QString() << QString() << QStringList()
        << QByteArray("httpurl=\r\n") << QStringList() << "";

    // The period is handled as text, so the blank before 60 reaches the wire too.
    QTest::newRow("autosend: period with a leading blank")
        << "Bthttpautosend" << false << QString() << QString() << QStringList{"type: 60"}
        << QByteArray("httpautosend= 60\r\n") << QStringList{dialog(AutosendPrompt)} << "N";
    QTest::newRow("autosend: cancelled sends it empty")
        << "Bthttpautosend" << false << QString() << QString() << QStringList{"cancel"}
        << QByteArray("httpautosend=\r\n") << QStringList{dialog(AutosendPrompt)} << "N";

    QTest::newRow("reseton asks nothing")
        << "reseton" << false << QString() << QString() << QStringList()
        << QByteArray("settingsreset=1\r\n") << QStringList() << "";
    QTest::newRow("resetoff asks nothing")
        << "resetoff" << false << QString() << QString() << QStringList()
        << QByteArray("settingsreset=0\r\n") << QStringList() << "";
    // The one command here without "=" and a value. The port starts closed, so the guard's
    // question is the only one asked.
    QTest::newRow("upgrade without a message")
        << "BtUpgrade" << true << QString() << QString() << QStringList()
        << QByteArray("upgrade\r\n") << QStringList() << "";
}

void TestSettingPage::commands()
{
    QFETCH(QString, button);
    QFETCH(bool, portClosed);
    QFETCH(QString, name);
    QFETCH(QString, typedUrl);
    QFETCH(QStringList, answers);
    QFETCH(QByteArray, wire);
    QFETCH(QStringList, seen);
    QFETCH(QString, echo);

    Fixture f;
    // Must come before the press, because the name dialog takes its preset from this record.
    f.context.record.assign(SettingsField::NAME, name.toUtf8());
    if (portClosed) {
        f.context.portOpen = false;
        // One prepared Yes: the guard may ask once, and the command must still go out after it.
        f.context.guardAnswers = {true};
    }
    f.typeUrl(typedUrl);
    ModalAnswerer answerer;
    QString echoSeen;
    // The script has to be ready before the press, as the dialogs are answered while the click is
    // being handled and the checks follow at once.
    answerer.expectScript(answers, &echoSeen);

    f.press(button);

    QCOMPARE(f.context.wire, wire);
    QCOMPARE(answerer.seen(), seen);
    QCOMPARE(echoSeen, echo);
    QCOMPARE(answerer.unexpected(), 0);
    QVERIFY(answerer.allUsed());
    // Exactly one question with the port closed and none with it open, so a command that asks
    // twice fails as well.
    QCOMPARE(f.context.guardQuestions, portClosed ? 1 : 0);
    QCOMPARE(f.url()->text(), typedUrl); // sending leaves the field as it was
}

// A URL from a dump wins over text the user has typed but not sent. The wire holds one line at the
// end, so neither typing nor setUrl() sends anything by itself.
void TestSettingPage::dumpUrlReplacesTypedText()
{
    Fixture f;
    f.typeUrl(QStringLiteral("typed by the user"));
    f.page.setUrl("http://quellnode.example/log.php?id=7");
    f.press(QStringLiteral("UstawURL"));
    QCOMPARE(f.context.wire, QByteArray("httpurl=http://quellnode.example/log.php?id=7\r\n"));
}

// The record holds bytes cut at the field's capacity, or not UTF-8 at all. Whatever the name
// dialog gives back untouched goes out as those bytes; a typed name goes out as UTF-8.
void TestSettingPage::nameGoesBackAsStored_data()
{
    // The bytes handed to the record, not those it keeps: the cut rows pass 33 bytes and 32 stay.
    QTest::addColumn<QByteArray>("dumped"); // NAME as the controller reported it
    QTest::addColumn<QString>("answer");    // "ok" on the untouched preset, "cancel", "type:..."
    QTest::addColumn<QByteArray>("sent");

    // 31 letters and a Ł: the record keeps 32 bytes, the first of the Ł's two.
    const QByteArray cut = QByteArray(31, 'a') + "\xc5\x81";
    // The lone C5 is not valid UTF-8. Sent by way of the dialog's text it would come back as a
    // replacement character, EF BF BD, so an untouched preset must go out from the stored bytes.
    const QByteArray cutStored = QByteArray(31, 'a') + "\xc5";
    // B3 is ł in Latin-2 but cannot stand alone in UTF-8.
    const QByteArray latin2("Kot\xb3ownia");
    QTest::newRow("cut inside a letter, OK on the preset") << cut << "ok"
                                                           << "name=" + cutStored + "\r\n";
    QTest::newRow("cut inside a letter, cancelled") << cut << "cancel"
                                                    << "name=" + cutStored + "\r\n";
    // The typed Ł goes out with both its bytes, 33 in all: the page does not cut a typed name to
    // the record's 32.
    QTest::newRow("cut inside a letter, retyped")
        << cut << QString("type:" + QString(31, u'a') + u'\u0141')
        << "name=" + QByteArray(31, 'a') + "\xc5\x81\r\n";
    QTest::newRow("not UTF-8, OK on the preset") << latin2 << "ok"
                                                 << "name=" + latin2 + "\r\n";
    QTest::newRow("not UTF-8, cancelled") << latin2 << "cancel"
                                          << "name=" + latin2 + "\r\n";
    QTest::newRow("not UTF-8, retyped in Polish goes out as UTF-8")
        << latin2 << QStringLiteral("type:Kotłownia") << QByteArray("name=Kot\xc5\x82ownia\r\n");
}

void TestSettingPage::nameGoesBackAsStored()
{
    QFETCH(QByteArray, dumped);
    QFETCH(QString, answer);
    QFETCH(QByteArray, sent);
    Fixture f;
    f.context.record.assign(SettingsField::NAME, dumped);
    ModalAnswerer answerer;
    // One answer is enough, because the name command opens a single dialog and no message box
    // after it.
    answerer.expectScript({answer});

    f.press(QStringLiteral("ZmienNazwe"));

    QCOMPARE(answerer.seen(), QStringList{dialog(NamePrompt)});
    QVERIFY(answerer.allUsed());
    QCOMPARE(f.context.wire, sent);
}

// Creates a QApplication, which widgets need before they can be built.
QTEST_MAIN(TestSettingPage)
#include "tst_settingpage.moc"
