// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "profiles/fieldrestore.h"
#include "profiles/profile.h"
#include "profiles/profilecomparison.h"
#include "profiles/profilefile.h"
#include "profiles/shownbytes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using F = SettingsField;

// The restoreRules table holds values of these two types, and QTest stores its columns through
// Qt's meta-type system.
Q_DECLARE_METATYPE(SettingsField)
Q_DECLARE_METATYPE(Restore)

namespace {

// Assigns each field its own name in lower case, NAME getting "name" and VERSION "version", so
// that values swapped between fields are noticed. Several tests expect exactly these values.
Settings filledSettings()
{
    Settings settings;
    for (const SettingsFieldInfo &info : SettingsFields)
        settings.assign(info.field, QByteArray(info.name).toLower());
    return settings;
}

// Builds a well-formed profile file around the given settings. Rows for bad files change one thing
// in it, so a refusal can be traced to that change.
QByteArray fileWith(const QJsonObject &settings, const QJsonObject &extra = {})
{
    QJsonObject root{
        {"format", "QuellnodeTools profile"}, {"formatVersion", 1}, {"settings", settings}};
    // insert() replaces a key that is already there: an extra formatVersion of 2 overrides the 1
    // above, while an unknown key such as "comment" is added.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        root.insert(it.key(), it.value());
    return QJsonDocument(root).toJson();
}

} // namespace

// The profile model and its file, the per-field restore rules, the comparison with a
// controller and how values are shown.
class TestProfiles : public QObject
{
    Q_OBJECT

private slots:
    void valuesComeBackByteForByte_data();
    void valuesComeBackByteForByte();
    void wholeProfileComesBack();
    void secretsNeverReachTheFile();
    void badFilesAreRefused_data();
    void badFilesAreRefused();
    void capacityCountsBytes();
    void gprsPasswordNeverKept();
    void slotBeyondTheControllersListIsRefused();

    void restoreRules_data();
    void restoreRules();

    void comparisonListsOnlyWhatDiffers();
    void numberSlotsCompareByPosition();

    void shownBytes_data();
    void shownBytes();
};

// asText tells which form a value takes in the file: a plain JSON string if its bytes survive
// decoding and encoding, an object with hex digits if not.
void TestProfiles::valuesComeBackByteForByte_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("asText");

    QTest::newRow("plain ASCII") << QByteArray("Kotlownia 2") << true;
    QTest::newRow("Polish letters") << QByteArray("Zażółć gęślą jaźń") << true;
    QTest::newRow("empty") << QByteArray() << true;
    // A blank is a value of its own, distinct from the empty one, and must not be trimmed away.
    QTest::newRow("single blank placeholder") << QByteArray(" ") << true;
    QTest::newRow("CR LF inside a memo text") << QByteArray("linia 1\r\nlinia 2") << true;
    QTest::newRow("quotes and backslash") << QByteArray(R"("a\b","",""")") << true;
    // ś is C5 9B in UTF-8; dropping the last byte leaves a lone C5, which no string can carry.
    QTest::newRow("cut inside a two-byte letter") << QByteArray("Alarm: gęś").chopped(1) << false;
    // € takes three bytes, E2 82 AC, and only E2 is left.
    QTest::newRow("cut inside a three-byte letter") << QByteArray("cena 5€").chopped(2) << false;
    QTest::newRow("Latin-2 byte") << QByteArray("Kot\xb3ownia") << false;
    // Decoding drops a leading byte order mark, so the bytes go to the file in hex.
    QTest::newRow("UTF-8 byte order mark") << QByteArray("\xef\xbb\xbfname") << false;
    // These bytes would encode U+D800, a surrogate half, which UTF-8 does not allow, so they too
    // go out in hex.
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << false;
}

// Checks the chosen form first and then the whole way through write() and read(), once as a
// setting and once as a phone number.
void TestProfiles::valuesComeBackByteForByte()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, asText);

    const QJsonValue encoded = ProfileFile::encodeValue(value);
    QCOMPARE(encoded.isString(), asText);

    Profile profile;
    // A notification text is used because it may hold CR LF; NAME would be refused for the same
    // bytes.
    profile.settings[std::size_t(F::INPD1DES_H)] = value;
    // A phone number has no line breaks.
    const QByteArray number = QByteArray(value).replace("\r\n", " ").left(20);
    // Slot 3 stands alone: the list may have gaps, and slots 1 and 2 need not be present. The memo
    // row's number becomes "linia 1 linia 2" here.
    profile.numbers.insert(3, number);
    const ProfileFile::ReadResult read = ProfileFile::read(ProfileFile::write(profile));
    // Must come before the lines that dereference the profile, which is empty when the file was
    // refused; it also prints the reason.
    QVERIFY2(read.profile, qPrintable(read.errorText));
    // Compared as an optional, so an empty value has to come back as held and empty, not as
    // absent.
    QCOMPARE(read.profile->settings[std::size_t(F::INPD1DES_H)], std::optional(value));
    QCOMPARE(read.profile->numbers.value(3), number);
}

void TestProfiles::wholeProfileComesBack()
{
    Settings settings = filledSettings();
    // ó is C3 B3, so the name ends in a lone C3 and this one field takes the hex form among others
    // written as text.
    settings.assign(F::NAME, QByteArray("Pompownia ó").chopped(1));
    const QList<QByteArray> numbers = {"+48600100200", " ", "+48500600700"};
    const QDateTime when(QDate(2026, 12, 16), QTime(9, 30), Qt::UTC);

    const Profile taken = Profile::taken(settings, numbers, when);
    const QByteArray file = ProfileFile::write(taken);
    const ProfileFile::ReadResult read = ProfileFile::read(file);
    QVERIFY2(read.profile, qPrintable(read.errorText));
    QCOMPARE(read.profile->saved, when);
    QCOMPARE(read.profile->numbers, taken.numbers);
    // Compares with the taken profile, not with the settings it came from, because taken() leaves
    // out CODE and PIN. For those two, both sides are absent.
    for (const SettingsFieldInfo &info : SettingsFields)
        QCOMPARE(read.profile->settings[std::size_t(info.field)],
                 taken.settings[std::size_t(info.field)]);
    // The file says what it is: a person reviewing it sees the fields by name.
    QVERIFY(file.contains("\"VERSION\": \"version\""));
    // Slots are keyed by position counted from 1, and a blank entry is written like any other.
    QVERIFY(file.contains("\"2\": \" \""));
    // Taken from the controller, the profile and the controller agree on everything.
    QVERIFY(ProfileComparison::differences(*read.profile, settings, numbers).isEmpty());
}

void TestProfiles::secretsNeverReachTheFile()
{
    Settings settings = filledSettings();
    // An odd value that occurs in no field name or file key, so finding it in the file can only
    // mean that the secret was written.
    settings.assign(F::CODE, "Q7z!");
    settings.assign(F::PIN, "Xy9%");
    Profile profile = Profile::taken(settings, {}, QDateTime::currentDateTimeUtc());
    QVERIFY(!profile.settings[std::size_t(F::CODE)]);
    QVERIFY(!profile.settings[std::size_t(F::PIN)]);

    // Even a profile put together by hand with them does not write them.
    profile.settings[std::size_t(F::CODE)] = "Q7z!";
    profile.settings[std::size_t(F::PIN)] = "Xy9%";
    const QByteArray file = ProfileFile::write(profile);
    QVERIFY(!file.contains("Q7z!"));
    QVERIFY(!file.contains("Xy9%"));
    // The key must be missing as well, not just the value: read() refuses a file that names CODE
    // or PIN.
    QVERIFY(!file.contains("\"CODE\""));
    QVERIFY(!file.contains("\"PIN\""));
    // Against an empty record each value that takes part differs, so both functions must agree on
    // which values count, even with the two secrets put in by hand.
    QVERIFY(ProfileComparison::differences(profile, Settings(), {}).size() ==
            ProfileComparison::valueCount(profile));
    for (const ProfileDifference &difference :
         ProfileComparison::differences(profile, Settings(), {})) {
        // The secrets are still in this profile, so this shows that the comparison itself keeps
        // them out of the commands.
        QVERIFY(!difference.derivation.command.startsWith("code="));
        QVERIFY(!difference.derivation.command.startsWith("pin="));
    }
}

// Each row gives a file and a fragment its error text must contain, usually the field, slot or
// value at fault, so that the user can find the place.
void TestProfiles::badFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("mentions");

    const QJsonObject name{{"NAME", "Pompownia"}};
    QTest::newRow("not JSON") << QByteArray("NAME=Pompownia\n") << "nie jest plik profilu";
    QTest::newRow("empty file") << QByteArray() << "nie jest plik profilu";
    QTest::newRow("a console log") << QByteArray("*VERSION\x1e"
                                                 "1234####\r\n")
                                   << "nie jest plik profilu";
    // Has valid settings but no "format" key, which is what marks a file as a profile.
    QTest::newRow("JSON of another program")
        << QJsonDocument(QJsonObject{{"settings", name}}).toJson() << "nie jest plik profilu";
    QTest::newRow("newer format") << fileWith(name, {{"formatVersion", 2}}) << "wersję formatu 2";
    // Built by hand, because fileWith() puts a formatVersion in each file.
    QTest::newRow("no format version")
        << QJsonDocument(QJsonObject{{"format", "QuellnodeTools profile"}, {"settings", name}})
               .toJson()
        << "nie podaje wersji";
    // Unknown keys are refused instead of skipped, so nothing in a file is dropped without a word.
    QTest::newRow("unknown top-level key") << fileWith(name, {{"comment", "x"}}) << "comment";
    QTest::newRow("unknown field") << fileWith({{"NAZWA", "x"}}) << "NAZWA";
    // Field names are matched with regard to case: NAME is accepted, name is not.
    QTest::newRow("field name in lower case") << fileWith({{"name", "x"}}) << "name";
    QTest::newRow("authorization code") << fileWith({{"CODE", "1234"}}) << "CODE";
    QTest::newRow("SIM PIN") << fileWith({{"PIN", "1111"}}) << "PIN";
    // 50 would fit the field as the string "50"; it is the JSON type that is refused.
    QTest::newRow("number instead of text") << fileWith({{"VINHIS", 50}}) << "VINHIS";
    // QByteArray::fromHex skips characters that are no hex digits, so without a check of its own
    // "41zz" would pass as the single letter A.
    QTest::newRow("hex with a stray letter")
        << fileWith({{"NAME", QJsonObject{{"hex", "41zz"}}}}) << "NAME";
    // Three digits do not make whole bytes.
    QTest::newRow("hex of odd length")
        << fileWith({{"NAME", QJsonObject{{"hex", "414"}}}}) << "NAME";
    // Nothing is cut to fit: four bytes for a field of three refuse the whole file.
    QTest::newRow("value one byte over capacity")
        << fileWith({{"VINHIS", "1000"}}) << "VINHIS ma 4 bajtów, a pole mieści najwyżej 3";
    // Slots count from 1.
    QTest::newRow("slot zero") << fileWith(name, {{"numbers", QJsonObject{{"0", "1"}}}})
                               << "pozycja listy numerów: 0";
    // "01" would be a second spelling of slot 1, and one list could then hold two entries for the
    // same slot.
    QTest::newRow("slot with a leading zero")
        << fileWith(name, {{"numbers", QJsonObject{{"01", "1"}}}}) << "01";
    QTest::newRow("numbers as a list")
        << fileWith(name, {{"numbers", QJsonArray{"1"}}}) << "numbers";
    QTest::newRow("date that is no date") << fileWith(name, {{"saved", "wczoraj"}}) << "data";

    // Bytes that would corrupt what the controller sends back: named with their field.
    const auto numbers = [&](const QJsonObject &list) {
        // Puts the list beside a valid NAME, so that only the list can be the reason for a
        // refusal.
        return fileWith(name, {{"numbers", list}});
    };
    // The hex stands for A, 1E, B. The bytes are checked after decoding, so the hex form is no way
    // round the rule.
    QTest::newRow("dump separator in NAME")
        << fileWith({{"NAME", QJsonObject{{"hex", "411e42"}}}}) << "NAME zawiera bajt sterujący 0x1E";
    QTest::newRow("NUL in a notification text")
        << fileWith({{"INPD1DES_H", QJsonObject{{"hex", "610062"}}}}) << "INPD1DES_H zawiera bajt sterujący 0x00";
    QTest::newRow("settings dump start marker in the URL")
        << fileWith({{"HTTPURL", "http://a.pl/*"}}) << "HTTPURL zawiera znak „*”";
    QTest::newRow("number list start marker in NAME") << fileWith({{"NAME", "a^b"}})
                                                      << "NAME zawiera znak „^”";
    QTest::newRow("four dump end markers") << fileWith({{"VIN_UP", "Alarm####"}})
                                           << "VIN_UP zawiera cztery znaki „#”";
    QTest::newRow("four input reading end markers") << fileWith({{"NAME", "x@@@@"}})
                                                    << "NAME zawiera cztery znaki „@”";
    // In a notification text only the pair CR LF may break a line; a CR or LF by itself is
    // refused.
    QTest::newRow("lone LF in a notification text")
        << fileWith({{"INPD2DES_L", "a\nb"}}) << "INPD2DES_L zawiera bajt sterujący 0x0A";
    QTest::newRow("lone CR in a notification text")
        << fileWith({{"VIN_DOWN", "a\rb"}}) << "VIN_DOWN zawiera bajt sterujący 0x0D";
    // The pair is reported by its first byte, 0x0D.
    QTest::newRow("CR LF outside a notification text")
        << fileWith({{"NAME", "a\r\nb"}}) << "NAME zawiera bajt sterujący 0x0D";
    // Each further line is checked for a command, with lines counted from 1. The message masks the
    // value as code=****, so an authorization code is not shown in the error.
    QTest::newRow("a command on a notification text's second line")
        << fileWith({{"INPD3DES_H", "x\r\ncode=0000"}}) << "INPD3DES_H ma w wierszu 2 polecenie sterownika „code=****”";
    // A command without "=" is recognised too, and not only on the second line: here it stands on
    // the third.
    QTest::newRow("a bare command on a further line")
        << fileWith({{"VIN_UP", "a\r\nb\r\nrestart"}}) << "VIN_UP ma w wierszu 3 polecenie sterownika „restart”";
    QTest::newRow("a quick command with ? on a further line")
        << fileWith({{"VIN_DOWN", "a\r\nSIGNAL?"}}) << "VIN_DOWN ma w wierszu 2";
    QTest::newRow("tab in NAME") << fileWith({{"NAME", "a\tb"}}) << "0x09";
    // DEL lies above the printable ASCII characters, not below them like the other control bytes,
    // and is refused all the same.
    QTest::newRow("DEL in NAME") << fileWith({{"NAME", "a\x7f"}}) << "0x7F";
    // An error in the list names the slot, as the settings' errors name the field.
    QTest::newRow("line break in a number") << numbers({{"2", "+48\r\n600"}})
                                            << "Numer 2 zawiera bajt sterujący 0x0D";
    QTest::newRow("number list end markers in a number") << numbers({{"2", "&&&&"}})
                                                         << "Numer 2 zawiera cztery znaki „&”";
    // The limit is 32767 bytes, so this number of 32768 digits is over by one.
    QTest::newRow("number over the Numbers page's limit")
        << numbers({{"4", QString(ProfileFile::MaxNumberBytes + 1, QLatin1Char('1'))}})
        << "Numer 4 ma 32768 bajtów";
}

void TestProfiles::badFilesAreRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, mentions);

    const ProfileFile::ReadResult read = ProfileFile::read(file);
    // One fault refuses the whole file; no partly filled profile comes back.
    QVERIFY(!read.profile);
    // Case is ignored, so a fragment also fits where the message begins with it in a capital.
    QVERIFY2(read.errorText.contains(mentions, Qt::CaseInsensitive), qPrintable(read.errorText));
}

void TestProfiles::gprsPasswordNeverKept()
{
    // Taken from a controller: the APN and the user stay, the password goes.
    Settings settings = filledSettings();
    // The raw string keeps the quotes as the field holds them: three quoted parts, the APN, the
    // user and the password.
    settings.assign(F::GPRSAPN, R"("internet","user","s3cret")");
    const Profile taken = Profile::taken(settings, {}, QDateTime::currentDateTimeUtc());
    // Only the password's content goes. Its empty quotes stay, so the value still has three parts.
    QCOMPARE(taken.settings[std::size_t(F::GPRSAPN)], std::optional<QByteArray>(R"("internet","user","")"));
    const QByteArray file = ProfileFile::write(taken);
    QVERIFY(!file.contains("s3cret"));

    // The same controller matches it; another APN is set by hand, never by a "gprsapn=" line
    // that would have to carry a password.
    QVERIFY(ProfileComparison::differences(taken, settings, {}).isEmpty());
    Settings other = settings;
    // Another APN and user as well as another password, so a difference remains once the passwords
    // are out.
    other.assign(F::GPRSAPN, R"("iot.pl","jan","tajne")");
    const QList<ProfileDifference> differences = ProfileComparison::differences(taken, other, {});
    QCOMPARE(differences.size(), 1);
    // The controller's value is reported without its password, because differences are there to be
    // shown.
    QCOMPARE(differences.first().controllerValue, std::optional<QByteArray>(R"("iot.pl","jan","")"));
    QCOMPARE(differences.first().derivation.restore, Restore::ByHand);
    QVERIFY(ProfileComparison::commands(differences).isEmpty());

    // A file that holds one (older, or edited by hand) is taken without it, and says so.
    const ProfileFile::ReadResult read =
        ProfileFile::read(fileWith({{"GPRSAPN", R"("internet","user","s3cret")"}}));
    QVERIFY2(read.profile, qPrintable(read.errorText));
    // Such a file is changed while being read, not refused like one that holds CODE or PIN.
    QCOMPARE(read.profile->settings[std::size_t(F::GPRSAPN)],
             std::optional<QByteArray>(R"("internet","user","")"));
    QVERIFY2(read.notice.contains("hasło GPRS"), qPrintable(read.notice));
    // The notice says that a password was dropped but must not repeat it.
    QVERIFY(!read.notice.contains("s3cret"));
    // A file written by write() already has the empty quotes, so reading it back gives no notice.
    QVERIFY(ProfileFile::read(file).notice.isEmpty());
}

// read() cannot know how long a controller's list is, so this check is made later, against the
// numbers the controller reports.
void TestProfiles::slotBeyondTheControllersListIsRefused()
{
    Profile profile;
    profile.numbers.insert(3, "+48600100200");
    // An empty text means no objection: slot 3 is the last of three and still fits. Only the
    // list's length matters here, not its entries.
    QVERIFY(ProfileComparison::refusal(profile, {"a", "b", "c"}).isEmpty());
    profile.numbers.insert(99, "+48600100200");
    const QString refusal = ProfileComparison::refusal(profile, {"a", "b", "c"});
    // The message names both the slot asked for and the length of the list.
    QVERIFY2(refusal.contains("pozycji 99") && refusal.contains("3 pozycji"), qPrintable(refusal));
}

void TestProfiles::capacityCountsBytes()
{
    // NAME holds 32 bytes: 16 two-byte letters fit, 17 do not.
    QVERIFY(ProfileFile::read(fileWith({{"NAME", QString(16, u'ż')}})).profile);
    const ProfileFile::ReadResult over = ProfileFile::read(fileWith({{"NAME", QString(17, u'ż')}}));
    QVERIFY(!over.profile);
    // The message counts bytes, 17 times 2 is 34, and not the 17 letters the user sees.
    QVERIFY2(over.errorText.contains("34"), qPrintable(over.errorText));
}

// Gives for a field and value how the value can go back to a controller. Rows with
// Restore::Command state the exact line, without its line end; the other outcomes must leave the
// command empty.
void TestProfiles::restoreRules_data()
{
    QTest::addColumn<SettingsField>("field");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<Restore>("restore");
    QTest::addColumn<QByteArray>("command");

    const auto command = Restore::Command;
    QTest::newRow("name") << F::NAME << QByteArray("Pompownia") << command
                          << QByteArray("name=Pompownia");
    // The blank after "=" is the value itself and must not be trimmed.
    QTest::newRow("name, blank placeholder")
        << F::NAME << QByteArray(" ") << command << QByteArray("name= ");
    QTest::newRow("count") << F::ACNUMBER << QByteArray("3") << command << QByteArray("acnumber=3");
    // Command names cannot be derived from field names: VIN_COMPARE goes out as vinset and
    // VIN_MONITOR as vinmon.
    QTest::newRow("threshold") << F::VIN_COMPARE << QByteArray("1150") << command
                               << QByteArray("vinset=1150");
    QTest::newRow("hysteresis") << F::VINHIS << QByteArray("40") << command
                                << QByteArray("vinhis=40");
    QTest::newRow("voltage monitoring on")
        << F::VIN_MONITOR << QByteArray("1") << command << QByteArray("vinmon=1");
    QTest::newRow("voltage monitoring off")
        << F::VIN_MONITOR << QByteArray("0") << command << QByteArray("vinmon=0");
    QTest::newRow("confirmations on")
        << F::CONFIRM << QByteArray("1") << command << QByteArray("confirm=1");
    QTest::newRow("pulse counting off")
        << F::INP4CON << QByteArray("0") << command << QByteArray("inp4con=0");
    QTest::newRow("HTTP 1.0") << F::HTTPVER << QByteArray("0") << command
                              << QByteArray("httpver=0");
    QTest::newRow("HTTP 1.1") << F::HTTPVER << QByteArray("1") << command
                              << QByteArray("httpver=1");
    // Only the digits 0 and 1 make a command. "1.1" is not translated to 1 but left to the user.
    QTest::newRow("HTTP version written as 1.1")
        << F::HTTPVER << QByteArray("1.1") << Restore::ByHand << QByteArray();
    // A switch is sent only when its value is 0 or 1; anything else is left to the user, not
    // rounded to one of them.
    QTest::newRow("confirmations neither 0 nor 1")
        << F::CONFIRM << QByteArray("2") << Restore::ByHand << QByteArray();
    QTest::newRow("auto send period")
        << F::HTTPAUTOSEND << QByteArray("600") << command << QByteArray("httpautosend=600");
    QTest::newRow("URL") << F::HTTPURL << QByteArray("http://x.pl/a?b=1") << command
                         << QByteArray("httpurl=http://x.pl/a?b=1");
    // An empty value still gives a command, as it is the one that clears the URL.
    QTest::newRow("empty URL, the dump's last item")
        << F::HTTPURL << QByteArray() << command << QByteArray("httpurl=");
    // "gprsapn=" carries the password, which no profile holds.
    QTest::newRow("GPRS") << F::GPRSAPN << QByteArray(R"("iot.pl","jan","")") << Restore::ByHand
                          << QByteArray();
    QTest::newRow("GPRS with empty user and password")
        << F::GPRSAPN << QByteArray(R"("internet","","")") << Restore::ByHand << QByteArray();
    // Cut in the middle of the user, with the closing quote missing. The outcome is the same as
    // for a well-formed value, as in the rows around it.
    QTest::newRow("GPRS cut at capacity")
        << F::GPRSAPN << QByteArray(R"("internet.operator.pl","uzyt)") << Restore::ByHand
        << QByteArray();
    QTest::newRow("GPRS with a comma inside quotes")
        << F::GPRSAPN << QByteArray(R"("a,b","","")") << Restore::ByHand << QByteArray();
    QTest::newRow("GPRS blank placeholder")
        << F::GPRSAPN << QByteArray(" ") << Restore::ByHand << QByteArray();
    // The command holds the input's number, then 0 for the _H text or 1 for the _L text, then the
    // text: INPD1DES_H gives 1:0 and INPD3DES_L gives 3:1.
    QTest::newRow("INP1D high text")
        << F::INPD1DES_H << QByteArray("Drzwi") << command << QByteArray("desinpd=1:0:Drzwi");
    QTest::newRow("INP3D low text")
        << F::INPD3DES_L << QByteArray("abc") << command << QByteArray("desinpd=3:1:abc");
    // The CR LF stays inside the text, so a single command spans two lines.
    QTest::newRow("INP4D high text of two lines")
        << F::INPD4DES_H << QByteArray("a\r\nb") << command << QByteArray("desinpd=4:0:a\r\nb");
    QTest::newRow("INP2D text with a lone LF")
        << F::INPD2DES_L << QByteArray("a\nb") << Restore::ByHand << QByteArray();
    // Built like desinpd, but the first number stays 0 and the second chooses the text: 0 for
    // VIN_UP, 1 for VIN_DOWN.
    QTest::newRow("voltage rises text")
        << F::VIN_UP << QByteArray("Jest") << command << QByteArray("desanalog=0:0:Jest");
    QTest::newRow("voltage falls text")
        << F::VIN_DOWN << QByteArray("Brak") << command << QByteArray("desanalog=0:1:Brak");
    // Sent as it is, the line break would end the name command and the rest would go out as a line
    // of its own.
    QTest::newRow("name with a line break")
        << F::NAME << QByteArray("a\r\nsettingsseret") << Restore::ByHand << QByteArray();
    QTest::newRow("call reaction")
        << F::CALL_FUNCTION << QByteArray("reboot=0,t3") << Restore::ByHand << QByteArray();
    QTest::newRow("monitored inputs")
        << F::MONITOR_ONOFF << QByteArray("1100") << Restore::ByHand << QByteArray();
    QTest::newRow("INP2D active level")
        << F::INPD2D_UPDOWN << QByteArray("1") << Restore::ByHand << QByteArray();
    QTest::newRow("measured-value print")
        << F::ACDPRINT << QByteArray("1") << Restore::ByHand << QByteArray();
    // Informative values are compared and shown, but there is nothing to set, neither by command
    // nor by hand.
    QTest::newRow("version") << F::VERSION << QByteArray("fw 2.14") << Restore::Informative
                             << QByteArray();
    QTest::newRow("reboot delay") << F::TIME << QByteArray("5") << Restore::Informative
                                  << QByteArray();
    QTest::newRow("PT1000 text") << F::PT100DES_UP << QByteArray("x") << Restore::Informative
                                 << QByteArray();
    QTest::newRow("INP3A text") << F::INP3ADES_DOWN << QByteArray("x") << Restore::Informative
                                << QByteArray();
    // A secret yields no command even when its value is passed in.
    QTest::newRow("authorization code")
        << F::CODE << QByteArray("1234") << Restore::Secret << QByteArray();
    QTest::newRow("SIM PIN") << F::PIN << QByteArray("1111") << Restore::Secret << QByteArray();
}

void TestProfiles::restoreRules()
{
    QFETCH(SettingsField, field);
    QFETCH(QByteArray, value);
    QFETCH(Restore, restore);
    QFETCH(QByteArray, command);

    const Derivation derived = FieldRestore::setting(field, value);
    QCOMPARE(derived.restore, restore);
    // Checked for each outcome, so a field that is not restored by command cannot leave a line
    // that might be sent.
    QCOMPARE(derived.command, command);
}

// Starts from a profile and a controller that agree, then changes them field by field, so the list
// can hold only what was changed here.
void TestProfiles::comparisonListsOnlyWhatDiffers()
{
    Settings controller = filledSettings();
    Profile profile = Profile::taken(controller, {}, {});
    // The fields are changed out of order on purpose: HTTPURL comes first here but last in the
    // expected list, which follows the order of the fields.
    profile.settings[std::size_t(F::HTTPURL)] = "http://b.pl";
    profile.settings[std::size_t(F::NAME)] = "Pompownia";
    profile.settings[std::size_t(F::VERSION)] = "fw 3.0";
    profile.settings[std::size_t(F::CALL_FUNCTION)] = "on=1";
    profile.settings[std::size_t(F::VINHIS)].reset(); // not held: never compared
    controller.assign(F::VINHIS, "99");
    controller.assign(F::CODE, "0000"); // a secret: never compared

    const QList<ProfileDifference> found = ProfileComparison::differences(profile, controller, {});
    QStringList names;
    for (const ProfileDifference &difference : found)
        names.append(difference.name());
    // VINHIS and CODE are missing although the controller's values were changed: the profile holds
    // neither of them.
    QCOMPARE(names, QStringList({"VERSION", "NAME", "CALL_FUNCTION", "HTTPURL"}));
    // Index 1 is NAME. The controller still has the "name" that filledSettings() gave it.
    QCOMPARE(found[1].controllerValue, std::optional<QByteArray>("name"));
    QCOMPARE(found[1].profileValue, QByteArray("Pompownia"));
    QCOMPARE(found[0].derivation.restore, Restore::Informative);
    QCOMPARE(found[2].derivation.restore, Restore::ByHand);
    // Four differences give two commands: VERSION is informative and CALL_FUNCTION is set by hand,
    // so both drop out while the order of the rest is kept.
    QCOMPARE(ProfileComparison::commands(found),
             QList<QByteArray>({"name=Pompownia", "httpurl=http://b.pl"}));
}

void TestProfiles::numberSlotsCompareByPosition()
{
    Profile profile;
    // Slot 1 matches the controller's first entry, slots 2 and 3 differ from the second and third,
    // and slot 9 lies past the end of its list of three.
    profile.numbers = {{1, "+48600100200"}, {2, " "}, {3, "+48500"}, {9, "+48111"}};
    const QList<QByteArray> controller = {"+48600100200", "+48700", " "};

    const QList<ProfileDifference> found =
        ProfileComparison::differences(profile, Settings(), controller);
    // Slots 2, 3 and 9. The matching slot 1 is left out.
    QCOMPARE(found.size(), 3);
    QCOMPARE(found[0].name(), "numer 2");
    QCOMPARE(found[0].controllerValue, std::optional<QByteArray>("+48700"));
    QCOMPARE(found[2].slot, 9);
    // No value is not the same as a blank one: slot 3 exists on the controller and is blank, slot
    // 9 does not exist there.
    QVERIFY(!found[2].controllerValue); // the controller reports no ninth slot
    // An empty slot goes back as the Numbers page sends the list's blank entry.
    QCOMPARE(ProfileComparison::commands(found),
             QList<QByteArray>({"number=2: ", "number=3:+48500", "number=9:+48111"}));
}

// Each row pairs raw bytes with the text shown for them. Readable letters stay as they are, and
// bytes that cannot be decoded appear as \x and two hex digits.
void TestProfiles::shownBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    QTest::newRow("Polish text") << QByteArray("gęś") << QString("gęś");
    QTest::newRow("line break") << QByteArray("a\r\nb") << QString("a\\r\\nb");
    // The input is a, a backslash, n, b. Doubling the backslash keeps it apart from a real line
    // feed, which is shown as a single backslash and n.
    QTest::newRow("backslash doubled") << QByteArray("a\\nb") << QString("a\\\\nb");
    // C4 is the first half of ę, whose second byte is missing, so it is shown by its value.
    QTest::newRow("letter cut in half") << QByteArray("g\xc4") << QString("g\\xc4");
    // B3 cannot begin a letter and is shown in hex, but the same byte after C3 completes ó.
    // Decoding must pick up again right after a bad byte.
    QTest::newRow("Latin-2 byte before a letter")
        << QByteArray("\xb3\xc3\xb3") << QString("\\xb3ó");
    // Each of the three bytes is shown, not one mark for the whole sequence.
    QTest::newRow("surrogate bytes") << QByteArray("\xed\xa0\x80") << QString("\\xed\\xa0\\x80");
    QTest::newRow("blank") << QByteArray(" ") << QString(" ");
}

void TestProfiles::shownBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(ShownBytes::text(bytes), shown);
}

// No widgets are used, so a QCoreApplication is enough and the tests need no display.
QTEST_GUILESS_MAIN(TestProfiles)
#include "tst_profiles.moc"
