// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "childbyname.h"
#include "fakecontext.h"
#include "modalanswerer.h"
#include "person.h"

#include "gui/handlers.h"
#include "panels/gsmconfigurationpage.h"
#include "replies/settings.h"

#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

// One dialog as ModalAnswerer::seen() reports it. The tests compare whole lists of these strings,
// so both the text and the number of dialogs shown are checked.
const QString PinDialog = QStringLiteral("Quellnode Tools|Wprowadź PIN:");
const QString CodeDialog = QStringLiteral("Quellnode Tools|Wprowadź tekst SMS:");
// Stands for the top bar's button, which lives on the main window.
const QString Cuds = QStringLiteral("cuds");

// One page on screen with a fake context behind it. Every test builds its own, so typed text, the
// record and the bytes on the wire don't carry over from one test or data row to the next.
struct Fixture
{
    Fixture()
    {
        page.attach(&context);
        // The top bar's cuds button, connected as the window connects it, in a window of its
        // own beside the page.
        onSignal(&cuds, &QPushButton::clicked, &page, [this] { page.cudsClick(); });
        cuds.show();
        page.show();
        // Clicks and typing need windows that are really shown, and typing needs the page active.
        // A QVERIFY here would only return from the constructor and let the test run on, so qFatal
        // stops the program instead.
        if (!QTest::qWaitForWindowExposed(&cuds) || !QTest::qWaitForWindowActive(&page))
            qFatal("the page is not on the screen");
    }

    QPushButton *button(const QString &name) { return childByName<QPushButton>(&page, name); }
    // Gives null when the page has no line edit of that name; controls() checks for that before it
    // uses a field.
    QLineEdit *edit(const char *name) { return page.findChild<QLineEdit *>(QLatin1String(name)); }
    // The page's buttons, and the top bar's cuds as the window wires it.
    void press(const QString &name) { Person::click(name == Cuds ? &cuds : button(name)); }
    // A click into the field, then the text typed over what it holds.
    void typeInto(const char *field, const QString &text)
    {
        // The click puts the focus in the field, so the typing that follows lands there.
        Person::click(edit(field));
        Person::retype(text);
    }

    // The order of these members matters: the context is built before the page that is attached to
    // it and destroyed after it. The cuds button, whose click calls into the page, is destroyed
    // first.
    FakeContext context;
    GsmConfigurationPage page;
    QPushButton cuds;
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it fills
// the table for the slot of the same name, which then runs once per row.
class TestGsmConfigurationPage : public QObject
{
    Q_OBJECT

private slots:
    void controls();
    void tabOrderFollowsTheRows();
    void commands_data();
    void commands();
    void dumpGprsPartsReplaceTypedText();
    void pinGoesBackAsStored_data();
    void pinGoesBackAsStored();
};

void TestGsmConfigurationPage::controls()
{
    Fixture f;
    QCOMPARE(f.page.objectName(), QStringLiteral("GsmConfiguration"));
    const struct
    {
        const char *name;
        const char *caption;
        const char *hint;
    } buttons[] = {
        {"WprowadzPIN", "Ustaw PIN karty SIM", ""},
        {"BtConfirm", "Wyślij SMS zwrotny po komendach: reboot, on, off", ""},
        {"gprsstart", "GPRS start", "Uruchamia GPRS"},
        {"gprsstop", "GPRS stop", "Zatrzymuje GPRS"},
        {"confirmoff", "Wyłącz wysyłanie SMS-ów zwrotnych", ""},
        {"BtAPN", "Wprowadź parametry GPRS", ""},
    };
    // The table's literals are UTF-8 with Polish letters, hence fromUtf8 for the captions. An
    // empty hint means the button must have no tooltip.
    for (const auto &expected : buttons) {
        QPushButton *button = f.button(QString::fromUtf8(expected.name));
        QCOMPARE(button->text(), QString::fromUtf8(expected.caption));
        QCOMPARE(button->toolTip(), QString::fromUtf8(expected.hint));
        QVERIFY2(button->isEnabled(), expected.name);
    }
    // findChildren searches all levels, so a button added to the page without a row above fails
    // here. The fixture's cuds is not a child of the page and doesn't count.
    QCOMPARE(f.page.findChildren<QPushButton *>().size(), int(std::size(buttons)));

    auto *group = f.page.findChild<QGroupBox *>(QStringLiteral("GroupBox1"));
    QVERIFY(group);
    QCOMPARE(group->title(), QStringLiteral("GPRS connecting configuration: "));
    const struct
    {
        const char *name;
        const char *caption;
    } labels[] = {{"Label12", "APN:"}, {"Label14", "Password:"}, {"Label13", "UserName:"}};
    for (const auto &expected : labels) {
        auto *label = group->findChild<QLabel *>(QLatin1String(expected.name));
        QVERIFY2(label, expected.name);
        QCOMPARE(label->text(), QString::fromUtf8(expected.caption));
    }
    for (const char *name : {"EdAPN", "EdPWD", "EdUser"}) {
        QLineEdit *field = f.edit(name);
        // The null check comes first, so a missing field fails with its name rather than crashing
        // on parent(). The field must sit directly in the group box, not just somewhere below it.
        QVERIFY2(field && field->parent() == group, name);
        QVERIFY2(field->text().isEmpty(), name);
        QCOMPARE(field->echoMode(),
                 qstrcmp(name, "EdPWD") == 0 ? QLineEdit::Password : QLineEdit::Normal);
    }
    QCOMPARE(f.button(QStringLiteral("BtAPN"))->parent(), group);
    // On screen the password lies between the access point and the user name.
    QVERIFY(f.edit("EdAPN")->y() < f.edit("EdPWD")->y());
    // y() is relative to the parent widget. These comparisons mean something only because the loop
    // above found all three fields in the same group.
    QVERIFY(f.edit("EdPWD")->y() < f.edit("EdUser")->y());
}

// Walks the focus chain, which is a ring: starting after the page and stopping on return to it
// visits each widget once.
void TestGsmConfigurationPage::tabOrderFollowsTheRows()
{
    Fixture f;
    QStringList order;
    for (QWidget *w = f.page.nextInFocusChain(); w != &f.page; w = w->nextInFocusChain()) {
        // The focus policy is a set of flags, so the bit is tested rather than the whole value.
        // Labels and other widgets that Tab skips drop out here.
        if (f.page.isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            order << w->objectName();
    }
    // BtAPN comes between the access point and the password, and confirmoff before gprsstart.
    const QStringList expected = {"WprowadzPIN", "BtConfirm", "confirmoff", "gprsstart", "gprsstop",
                                  "EdAPN",       "BtAPN",     "EdPWD",      "EdUser"};
    QCOMPARE(order, expected);
}

void TestGsmConfigurationPage::commands_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("portClosed");   // the guard asks and the user says Yes
    QTest::addColumn<QString>("pin");       // Settings.PIN from the last dump
    // The order is that of the command on the wire, not of the rows on screen, where the password
    // is above the user name.
    QTest::addColumn<QStringList>("typed"); // into EdAPN, EdUser, EdPWD
    // What to do in the dialogs: "type:" with the text to enter, or "cancel". An empty list means
    // the command opens no dialog.
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QStringList>("seen");
    // Echo mode of the dialog's field: P for the masked PIN, N for the plain code, empty where no
    // dialog is expected.
    QTest::addColumn<QString>("echo");

    const QString pin = QStringLiteral("WprowadzPIN");
    // Three entries even when nothing is typed, because commands() reads indexes 0 to 2.
    const QStringList noText = {QString(), QString(), QString()};
    QTest::newRow("pin: typed over the preset, masked")
        << pin << false << QStringLiteral("1111") << noText << QStringList{"type:1234"}
        << QByteArray("pin=1234\r\n") << QStringList{PinDialog} << "P";
    // Cancelling the PIN dialog doesn't stop the command: the preset 0000 still goes out. The cuds
    // dialog differs, as its cancelled row expects no bytes.
    QTest::newRow("pin: cancelled re-sends the preset")
        << pin << false << QStringLiteral("0000") << noText << QStringList{"cancel"}
        << QByteArray("pin=0000\r\n") << QStringList{PinDialog} << "P";
    QTest::newRow("pin: cancelled before any dump sends it empty")
        << pin << false << QString() << noText << QStringList{"cancel"} << QByteArray("pin=\r\n")
        << QStringList{PinDialog} << "P";
    QTest::newRow("pin: after the guard opened the port")
        << pin << true << QString() << noText << QStringList{"type:4321"}
        << QByteArray("pin=4321\r\n") << QStringList{PinDialog} << "P";

    QTest::newRow("confirm on") << "BtConfirm" << false << QString() << noText << QStringList()
                                << QByteArray("confirm=1\r\n") << QStringList() << "";
    QTest::newRow("confirm off") << "confirmoff" << false << QString() << noText << QStringList()
                                 << QByteArray("confirm=0\r\n") << QStringList() << "";
    QTest::newRow("gprs start") << "gprsstart" << false << QString() << noText << QStringList()
                                << QByteArray("gprsstart\r\n") << QStringList() << "";
    // A command without a dialog also passes the guard: with the port closed it asks once, then
    // the command is sent.
    QTest::newRow("gprs stop") << "gprsstop" << true << QString() << noText << QStringList()
                               << QByteArray("gprsstop\r\n") << QStringList() << "";

    QTest::newRow("apn: user name before password")
        << "BtAPN" << false << QString() << QStringList{"internet", "uzytkownik", "haslo"}
        << QStringList() << QByteArray("gprsapn=\"internet\",\"uzytkownik\",\"haslo\"\r\n")
        << QStringList() << "";
    QTest::newRow("apn: all fields empty give three empty pairs")
        << "BtAPN" << false << QString() << noText << QStringList()
        << QByteArray("gprsapn=\"\",\"\",\"\"\r\n") << QStringList() << "";
    // The page neither escapes nor trims: a"b goes out with its inner quote as it is, and " e "
    // keeps both blanks.
    QTest::newRow("apn: quotes, commas and blanks go out unchanged")
        << "BtAPN" << false << QString() << QStringList{"a\"b", "c,d", " e "} << QStringList()
        << QByteArray("gprsapn=\"a\"b\",\"c,d\",\" e \"\r\n") << QStringList() << "";
    QTest::newRow("apn: only the user name typed")
        << "BtAPN" << false << QString() << QStringList{QString(), "jan", QString()}
        << QStringList() << QByteArray("gprsapn=\"\",\"jan\",\"\"\r\n") << QStringList() << "";

    // The button is called cuds, but the command on the wire is spelled cusd.
    QTest::newRow("cuds: code sent as typed")
        << Cuds << false << QString() << noText << QStringList{"type:*101#"}
        << QByteArray("cusd=*101#\r\n") << QStringList{CodeDialog} << "N";
    QTest::newRow("cuds: a lone blank is not empty")
        << Cuds << false << QString() << noText << QStringList{"type: "} << QByteArray("cusd= \r\n")
        << QStringList{CodeDialog} << "N";
    QTest::newRow("cuds: cancelled sends and shows nothing")
        << Cuds << false << QString() << noText << QStringList{"cancel"} << QByteArray()
        << QStringList{CodeDialog} << "N";
    QTest::newRow("cuds: empty field sends and shows nothing")
        << Cuds << false << QString() << noText << QStringList{"type:"} << QByteArray()
        << QStringList{CodeDialog} << "N";
    QTest::newRow("cuds: after the guard opened the port")
        << Cuds << true << QString() << noText << QStringList{"type:*100#"}
        << QByteArray("cusd=*100#\r\n") << QStringList{CodeDialog} << "N";
}

void TestGsmConfigurationPage::commands()
{
    QFETCH(QString, sender);
    QFETCH(bool, portClosed);
    QFETCH(QString, pin);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, answers);
    QFETCH(QByteArray, wire);
    QFETCH(QStringList, seen);
    QFETCH(QString, echo);

    Fixture f;
    // Set before the press, since the PIN dialog takes its preset from the record.
    f.context.record.assign(SettingsField::PIN, pin.toUtf8());
    if (portClosed) {
        f.context.portOpen = false;
        // A single Yes, matching the one guard question expected below.
        f.context.guardAnswers = {true};
    }
    const char *const names[] = {"EdAPN", "EdUser", "EdPWD"};
    // Names, fields and typed texts share one index, so all three must stay in the order access
    // point, user name, password.
    QLineEdit *const fields[] = {f.edit("EdAPN"), f.edit("EdUser"), f.edit("EdPWD")};
    for (int i = 0; i < 3; ++i)
        f.typeInto(names[i], typed.at(i));
    ModalAnswerer answerer;
    QString echoSeen;
    // The script must be ready before the press, because a modal dialog holds up the click until
    // it is answered.
    answerer.expectScript(answers, &echoSeen);

    f.press(sender);

    QCOMPARE(f.context.wire, wire);
    QCOMPARE(answerer.seen(), seen);
    QCOMPARE(echoSeen, echo);
    QCOMPARE(answerer.unexpected(), 0);
    // Catches a dialog that never came up, leaving its answer unused; the check above catches one
    // nobody scripted.
    QVERIFY(answerer.allUsed());
    QCOMPARE(f.context.guardQuestions, portClosed ? 1 : 0);
    for (int i = 0; i < 3; ++i) // the fields keep their texts
        QCOMPARE(fields[i]->text(), typed.at(i));
}

// The parts are numbered from 0 in wire order: 0 is the access point, 1 the user name, 2 the
// password.
void TestGsmConfigurationPage::dumpGprsPartsReplaceTypedText()
{
    Fixture f;
    f.typeInto("EdAPN", QStringLiteral("a"));
    f.typeInto("EdUser", QStringLiteral("u"));
    f.typeInto("EdPWD", QStringLiteral("p"));

    // A dump whose GPRS value stopped after two parts leaves the password as typed.
    f.page.showGprsParts({"internet", "jan"});
    f.press(QStringLiteral("BtAPN"));
    QCOMPARE(f.context.wire, QByteArray("gprsapn=\"internet\",\"jan\",\"p\"\r\n"));

    // Leaves only the second command in the buffer for the next comparison.
    f.context.wire.clear();
    f.page.setGprsPart(2, "tajne");
    // Index 3 is past the last field, so it must change nothing; the command below still ends in
    // "tajne".
    f.page.setGprsPart(3, "ignored");
    f.press(QStringLiteral("BtAPN"));
    QCOMPARE(f.context.wire, QByteArray("gprsapn=\"internet\",\"jan\",\"tajne\"\r\n"));
}

// The record's PIN holds four bytes, which may end inside a letter or not be UTF-8 at all. The
// masked dialog gives them back untouched as they came; a typed PIN goes out as UTF-8.
void TestGsmConfigurationPage::pinGoesBackAsStored_data()
{
    QTest::addColumn<QByteArray>("dumped"); // PIN as the controller reported it
    QTest::addColumn<QString>("answer");    // "ok" on the untouched preset, "cancel", "type:..."
    QTest::addColumn<QByteArray>("sent");

    // Five bytes, one more than the record holds, so the closing \x81 is lost and the rows expect
    // 123\xc5.
    const QByteArray cut("123\xc5\x81"); // the record keeps "123" and the Ł's first byte
    // A lone \xb3 is a continuation byte with no lead byte, so decoding it as UTF-8 and encoding
    // it again would not give it back.
    const QByteArray latin2("1\xb3");
    QTest::newRow("cut inside a letter, OK on the preset")
        << cut << "ok" << QByteArray("pin=123\xc5\r\n");
    QTest::newRow("cut inside a letter, cancelled")
        << cut << "cancel" << QByteArray("pin=123\xc5\r\n");
    QTest::newRow("not UTF-8, OK on the preset") << latin2 << "ok" << QByteArray("pin=1\xb3\r\n");
    QTest::newRow("not UTF-8, cancelled") << latin2 << "cancel" << QByteArray("pin=1\xb3\r\n");
    // The same letter comes back as two bytes: \xb3 was stored, but the typed ł is sent as
    // \xc5\x82.
    QTest::newRow("not UTF-8, retyped goes out as UTF-8")
        << latin2 << QStringLiteral("type:1ł") << QByteArray("pin=1\xc5\x82\r\n");
}

void TestGsmConfigurationPage::pinGoesBackAsStored()
{
    QFETCH(QByteArray, dumped);
    QFETCH(QString, answer);
    QFETCH(QByteArray, sent);
    Fixture f;
    // The raw bytes go in without passing through QString, which would already replace the broken
    // ones.
    f.context.record.assign(SettingsField::PIN, dumped);
    ModalAnswerer answerer;
    answerer.expectScript({answer});

    f.press(QStringLiteral("WprowadzPIN"));

    QCOMPARE(answerer.seen(), QStringList{PinDialog});
    QVERIFY(answerer.allUsed());
    QCOMPARE(f.context.wire, sent);
}

// Provides main() with the application object the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestGsmConfigurationPage)
#include "tst_gsmconfigurationpage.moc"
