// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "replies/inputreading.h"
#include "replies/replyscanner.h"
#include "replies/settings.h"
#include "replies/settingsdump.h"

#include <QTest>

#include <set>
#include <utility>

using ReplyScanner::Result;

namespace {

// Text the console already holds before a reply: an echo and an earlier line.
const QByteArray Earlier = "setread\r\nOK\r\n";

// Builds one reply: start marker, items joined by the 0x1e separator, the end marker four times,
// then the trailing bytes. With '!', the items "1" and "2", '@' and "\r\n" it gives "!1", 0x1e,
// "2@@@@\r\n".
QByteArray framed(char start, const QList<QByteArray> &items, char end, const QByteArray &trailing)
{
    return start + items.join('\x1e') + QByteArray(4, end) + trailing;
}

// The quotes belong to the value, which is 26 bytes long and so fits the 30 bytes of GPRSAPN
// uncut.
const QByteArray Gprs = R"("internet","user","pass")";

// A dump as the controller sends it: 42 items, item 19 the GPRS value, item 41 the URL.
QList<QByteArray> dumpItems(const QByteArray &gprs = Gprs)
{
    // Seven items are spelled out, the loop adds "v7" to "v41", and then items 19 and 41 are
    // replaced. Unlike fillers let a comparison show an item that landed in the wrong place.
    QList<QByteArray> items = {"Quellnode 2.3 (c)", "1234", "0000", "30", "1", "3", "Kocioł"};
    while (items.size() < 42)
        items.append("v" + QByteArray::number(items.size()));
    items[19] = gprs;
    items[41] = "http://example.com/q.php";
    return items;
}

// The two default trailing bytes matter: a dump is recognised only when its four end markers stand
// exactly two bytes before the end of the console.
QByteArray dump(const QList<QByteArray> &items, const QByteArray &trailing = "\r\n")
{
    return Earlier + framed('*', items, '#', trailing);
}

// Counts up from "1000", so 29 items end with "1028" and no two are equal.
QList<QByteArray> readingItems(int count)
{
    QList<QByteArray> items;
    for (int i = 0; i < count; ++i)
        items.append(QByteArray::number(1000 + i));
    return items;
}

QByteArray reading(const QList<QByteArray> &items, const QByteArray &trailing = "\r\n")
{
    return "inpread\r\n" + framed('!', items, '@', trailing);
}

// Takes the list by value, so the caller's list stays unchanged and calls can be nested to replace
// several items. The index must already exist in the list.
QList<QByteArray> with(QList<QByteArray> items, int index, const QByteArray &value)
{
    items[index] = value;
    return items;
}

} // namespace

// Each data-driven test takes its rows from the function of the same name ending in _data. The
// dump and reading tests do not hand items to SettingsDump or InputReading directly: they run a
// whole console through ReplyScanner::scan first, so they also cover how the scanner's output,
// such as a blank in place of an empty item, is taken up by the next stage.
class TestReplyScanner : public QObject
{
    Q_OBJECT

private slots:
    void replyEndsInsideAChunk_data();
    void replyEndsInsideAChunk();
    void scan_data();
    void scan();
    void payloadIsAViewIntoTheConsole();
    void settingsDump_data();
    void settingsDump();
    void inputReading_data();
    void inputReading();
    void sensorCellsSkipTheUnwrittenCells();
    void gprsSplit_data();
    void gprsSplit();
};

void TestReplyScanner::scan_data()
{
    QTest::addColumn<QByteArray>("console");
    QTest::addColumn<bool>("login");
    QTest::addColumn<QByteArray>("kind"); // which store receives items: dump, reading, list
    QTest::addColumn<QList<QByteArray>>("items");

    // Goes with rows where no reply is recognised; no store has a value then, so the list itself
    // is never compared.
    const QList<QByteArray> none;
    // A recognised reply with nothing between its markers yields one empty item, not an empty
    // list.
    const QList<QByteArray> emptyPayload = {""};
    const QList<QByteArray> items = dumpItems();

    QTest::newRow("empty console") << QByteArray() << false << QByteArray() << none;
    QTest::newRow("dump, two trailing bytes")
        << dump(items) << false << QByteArray("dump") << items;
    // The explicit length is needed because the first byte is NUL, where a plain literal would
    // end.
    QTest::newRow("dump, trailing bytes of any value")
        << dump(items, QByteArray("\0\xff", 2)) << false << QByteArray("dump") << items;
    // One byte too many moves the markers out of place: the four bytes tested are then "###\r".
    QTest::newRow("dump, three trailing bytes")
        << dump(items, "\r\n\n") << false << QByteArray() << none;
    QTest::newRow("dump, further line in the same change") << dump(items) + "OK\r\n"
                                                           << false << QByteArray() << none;
    QTest::newRow("dump, no trailing bytes") << dump(items, "") << false << QByteArray() << none;
    // The extra separator in front of the end markers opens a 43rd item, which is empty. An empty
    // last item stays empty, while an empty item followed by a separator becomes a blank.
    QTest::newRow("dump, separator after item 42")
        << Earlier + framed('*', items, '#', "\r\n").replace("####", "\x1e####") << false
        << QByteArray("dump") << items + QList<QByteArray>{""};
    // Emptying item 5 leaves two separators side by side, and the scanner reports a single blank
    // for the gap.
    QTest::newRow("dump, two separators in a row")
        << dump(with(items, 5, "")) << false << QByteArray("dump") << with(items, 5, " ");
    QTest::newRow("dump, separator first")
        << dump(with(items, 0, "")) << false << QByteArray("dump") << with(items, 0, " ");
    // Five '#' stand in a row here. Only the last four are the end marker, so the first one stays
    // in the item.
    QTest::newRow("dump, item ending in the end marker")
        << dump(with(items, 41, "url#")) << false << QByteArray("dump") << with(items, 41, "url#");
    // The console ends in six '#'. The test for a dump looks at the first four of them, but the
    // payload is cut before the last four, so two '#' remain at the end of item 41.
    QTest::newRow("dump, end markers among the trailing bytes")
        << dump(items, "##") << false << QByteArray("dump") << with(items, 41, items[41] + "##");
    // The search for the start runs from the end of the console, so it finds the '*' behind the
    // end markers. The start then lies after the end, and the payload counts as empty.
    QTest::newRow("dump, start marker among the trailing bytes")
        << dump(items, "*\n") << false << QByteArray("dump") << emptyPayload;
    // The last '*' wins: everything up to and including "a*" is lost, and only "b" and the two
    // items after it remain.
    QTest::newRow("dump, start marker inside an item")
        << dump(with(items, 39, "a*b")) << false << QByteArray("dump")
        << QList<QByteArray>{"b", items[40], items[41]};
    // Without a start marker the text before the end markers is not taken as payload, even though
    // it holds a separator.
    QTest::newRow("dump, no start marker at all")
        << QByteArray("x\x1ey####\r\n") << false << QByteArray("dump") << emptyPayload;
    // Six bytes are the shortest text that can hold the four markers and the two trailing bytes;
    // the test must not reach before the first byte.
    QTest::newRow("dump, end filling the whole text")
        << QByteArray("####\r\n") << false << QByteArray("dump") << emptyPayload;
    QTest::newRow("dump, NUL bytes and invalid UTF-8 kept")
        << dump(with(items, 7, QByteArray("a\0\xc3(\xff", 5))) << false << QByteArray("dump")
        << with(items, 7, QByteArray("a\0\xc3(\xff", 5));
    QTest::newRow("reading, 29 items")
        << reading(readingItems(29)) << false << QByteArray("reading") << readingItems(29);
    QTest::newRow("reading, further text")
        << reading(readingItems(29), "\r\n>") << false << QByteArray() << none;
    // A number list is followed by four trailing bytes, not two. The unused slot between the two
    // separators comes out as a blank, so the third number keeps its position.
    QTest::newRow("number list, empty slot")
        << QByteArray("numread=1\r\n^+48111\x1e\x1e+48333&&&&\r\n\r\n") << false
        << QByteArray("list") << QList<QByteArray>{"+48111", " ", "+48333"};
    QTest::newRow("number list, empty payload")
        << QByteArray("^&&&&\r\n\r\n") << false << QByteArray("list") << emptyPayload;
    QTest::newRow("number list, two trailing bytes only")
        << QByteArray("^+48111&&&&\r\n") << false << QByteArray() << none;
    QTest::newRow("login, four hyphen-minus")
        << QByteArray("Podaj kod\r\n----") << true << QByteArray() << none;
    // Only the last four bytes count, so a longer run of hyphens is still a prompt.
    QTest::newRow("login, five hyphen-minus")
        << QByteArray("-----") << true << QByteArray() << none;
    QTest::newRow("login, line end after the hyphen-minus")
        << QByteArray("----\r\n") << false << QByteArray() << none;
    QTest::newRow("login, three hyphen-minus")
        << QByteArray("x---") << false << QByteArray() << none;
    // The four hyphens serve twice: as the login prompt and as the four trailing bytes of the
    // number list. Neither result excludes the other.
    QTest::newRow("ampersands then hyphen-minus: login and list")
        << QByteArray("^+48111\x1e+48222&&&&----") << true << QByteArray("list")
        << QList<QByteArray>{"+48111", "+48222"};
}

void TestReplyScanner::scan()
{
    QFETCH(QByteArray, console);
    QFETCH(bool, login);
    QFETCH(QByteArray, kind);
    QFETCH(QList<QByteArray>, items);

    // Built from pointer and length to get bytes of its own. An ordinary copy would share the
    // buffer with the console, and the last comparison could miss a scan that wrote into it.
    const QByteArray before(console.constData(), console.size());
    const Result result = ReplyScanner::scan(console);

    QCOMPARE(result.loginPrompt, login);
    // Together these three comparisons demand that exactly the named store has a value, or none
    // when the kind is empty.
    QCOMPARE(result.settingsItems.has_value(), kind == "dump");
    QCOMPARE(result.inputItems.has_value(), kind == "reading");
    QCOMPARE(result.numberItems.has_value(), kind == "list");
    if (result.settingsItems)
        QCOMPARE(*result.settingsItems, items);
    if (result.inputItems)
        QCOMPARE(*result.inputItems, items);
    if (result.numberItems)
        QCOMPARE(*result.numberItems, items);
    QCOMPARE(console, before);
}

// The payload is cut out of the console in place; only the items are copied.
void TestReplyScanner::payloadIsAViewIntoTheConsole()
{
    // A megabyte of 'x' comes before the dump. Nothing before the frame is a '*', so the first one
    // found from the front is the frame's own start marker.
    const QByteArray console = QByteArray(1 << 20, 'x') + dump(dumpItems());
    const QByteArrayView payload =
        ReplyScanner::extractPayload(console, ReplyScanner::SettingsDumpFrame);
    // Equal addresses prove that nothing was copied; equal content alone would not. The view is
    // valid only as long as the console.
    QCOMPARE(payload.data(), console.constData() + console.indexOf('*') + 1);
    QCOMPARE(payload.toByteArray(), dumpItems().join('\x1e'));
}

void TestReplyScanner::settingsDump_data()
{
    QTest::addColumn<QByteArray>("console");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("error"); // a part of the error text; empty: no error
    QTest::addColumn<QStringList>("gprs");
    QTest::addColumn<QStringList>("urlAndDelay"); // empty: EdURL and EdTime1 are left alone

    const QList<QByteArray> items = dumpItems();
    const QStringList urlAndDelay = {"http://example.com/q.php", "30"};
    const QStringList threeParts = {"internet", "user", "pass"};

    QTest::newRow("42 items") << dump(items) << 42 << QString() << threeParts << urlAndDelay;
    // The 43rd item has no field to go to: 42 are stored and no error is reported.
    QTest::newRow("separator after item 42")
        << Earlier + framed('*', items + QList<QByteArray>{""}, '#', "\r\n") << 42 << QString()
        << threeParts << urlAndDelay;
    // Fields count from 0, so with 41 items the first one missing is number 41, HTTPURL. The items
    // that did arrive are stored all the same, but the GPRS value is not split and neither the URL
    // nor the delay is set.
    QTest::newRow("41 items") << dump(items.first(41)) << 41 << QStringLiteral("41 (HTTPURL)")
                              << QStringList() << QStringList();
    // The empty payload still counts as one item, which fills field 0; the error therefore names
    // field 1.
    QTest::newRow("no start marker") << QByteArray("####\r\n") << 1 << QStringLiteral("1 (CODE)")
                                     << QStringList() << QStringList();
    // The scanner turns the empty item into a blank, which splits into one empty part. Part 0 is
    // thus present and part 1 is the first one missing, although all 42 fields are stored.
    QTest::newRow("empty GPRS item")
        << dump(with(items, 19, "")) << 42 << QStringLiteral("1 (użytkownik)") << QStringList{""}
        << QStringList();
    // Parts 0 and 1 are there, so the error names part 2, and the two parts found are still
    // reported.
    QTest::newRow("GPRS value of two parts")
        << dump(with(items, 19, R"("internet","user")")) << 42 << QStringLiteral("2 (hasło)")
        << QStringList{"internet", "user"} << QStringList();
    // Cut to 30 bytes, the value loses its closing quote and "3"; the last byte kept is
    // skipped in place of the quote.
    QTest::newRow("GPRS value over 30 bytes")
        << dump(with(items, 19, R"("internet","user","password123")")) << 42 << QString()
        << QStringList{"internet", "user", "password12"} << urlAndDelay;
    // The delay is expected as the ten bytes the TIME field can hold, not as the eleven bytes of
    // the item. The megabyte goes to VERSION, which keeps 100 bytes.
    QTest::newRow("items longer than their fields")
        << dump(with(with(items, 0, QByteArray(1 << 20, 'V')), 3, "12345678901")) << 42 << QString()
        << threeParts << QStringList{"http://example.com/q.php", "1234567890"};
}

void TestReplyScanner::settingsDump()
{
    QFETCH(QByteArray, console);
    QFETCH(int, stored);
    QFETCH(QString, error);
    QFETCH(QStringList, gprs);
    QFETCH(QStringList, urlAndDelay);

    Settings settings;
    // Gives every field a known old value, so that fields the dump does not reach can be shown to
    // keep it.
    for (int i = 0; i < SettingsFieldCount; ++i)
        settings.assign(static_cast<SettingsField>(i), "previous");

    const Result result = ReplyScanner::scan(console);
    QVERIFY(result.settingsItems);
    const QList<QByteArray> &items = *result.settingsItems;
    const SettingsDump::Outcome outcome = SettingsDump::apply(settings, items);

    QCOMPARE(outcome.storedFields, stored);
    for (int i = 0; i < SettingsFieldCount; ++i) {
        const auto field = static_cast<SettingsField>(i);
        // Expected values come from the scanned items, not from the row's input, so an item sent
        // empty is expected as a blank. Cutting to the capacity applies to the old value as well:
        // a four-byte field holds "prev".
        const QByteArray expected = i < stored ? items[i] : QByteArray("previous");
        QCOMPARE(settings.bytes(field), expected.left(Settings::capacity(field)));
    }
    QCOMPARE(outcome.failed(), !error.isEmpty());
    if (outcome.failed())
        QVERIFY2(outcome.errorText.contains(error), qPrintable(outcome.errorText));
    QCOMPARE(ReplyScanner::decodeItems(outcome.gprsParts), gprs);
    // The URL and the delay are set together or not at all.
    QCOMPARE(outcome.url.has_value(), !urlAndDelay.isEmpty());
    QCOMPARE(outcome.delay.has_value(), !urlAndDelay.isEmpty());
    // Rows that expect neither have an empty list, which must not be indexed.
    if (!urlAndDelay.isEmpty()) {
        QCOMPARE(*outcome.url, urlAndDelay[0].toUtf8());
        QCOMPARE(*outcome.delay, urlAndDelay[1].toUtf8());
    }
}

void TestReplyScanner::inputReading_data()
{
    QTest::addColumn<QByteArray>("console");
    QTest::addColumn<QStringList>("cells"); // all 29, in entry order
    QTest::addColumn<QByteArray>("ticks");  // CheckOUT items 0 to 4

    // Mirrors the fixed 29 cells of a reading: items past the 29th are dropped and missing ones
    // are filled with empty strings.
    auto cellsOf = [](const QList<QByteArray> &items) {
        // The smaller of the two sizes is taken because first() must not be asked for more items
        // than the list has.
        QStringList cells =
            ReplyScanner::decodeItems(items.first(std::min<qsizetype>(items.size(), 29)));
        while (cells.size() < 29)
            cells.append(QString());
        return cells;
    };
    QList<QByteArray> items = readingItems(29);
    // Entries 24 to 28 are the five outputs; their values 1 0 1 0 0 give the ticks "10100".
    for (const auto &[entry, value] :
         {std::pair{24, "1"}, {25, "0"}, {26, "1"}, {27, "0"}, {28, "0"}})
        items[entry] = value;

    QTest::newRow("29 items, outputs 1 0 1 0 0")
        << reading(items) << cellsOf(items) << QByteArray("10100");
    // Neither "01" nor "1 " ticks its output, so the value is compared as text, not as a number.
    // Entry 26 still holds "1" and entry 28 is set to it, hence "00101".
    const QList<QByteArray> odd = with(with(with(items, 24, "01"), 25, "1 "), 28, "1");
    QTest::newRow("only exactly 1 ticks") << reading(odd) << cellsOf(odd) << QByteArray("00101");
    // Both surplus items are "1", so a tick read from beyond entry 28 would show.
    const QList<QByteArray> extra = items + QList<QByteArray>{"1", "1"};
    QTest::newRow("items beyond 28 unused")
        << reading(extra) << cellsOf(extra) << QByteArray("10100");
    // Items 24 and 25 are the last ones present; outputs 2 to 4 have no item and stay unticked.
    const QList<QByteArray> short26 = items.first(26);
    QTest::newRow("26 items: missing cells empty and unticked")
        << reading(short26) << cellsOf(short26) << QByteArray("10000");
    QTest::newRow("no start marker")
        << QByteArray("@@@@\r\n") << cellsOf({""}) << QByteArray("00000");
}

void TestReplyScanner::inputReading()
{
    QFETCH(QByteArray, console);
    QFETCH(QStringList, cells);
    QFETCH(QByteArray, ticks);

    const Result result = ReplyScanner::scan(console);
    QVERIFY(result.inputItems);
    const InputReading::Outcome outcome = InputReading::read(*result.inputItems);
    QCOMPARE(QStringList(outcome.cellTexts.begin(), outcome.cellTexts.end()), cells);
    QByteArray marks;
    for (bool on : outcome.outputOn)
        marks.append(on ? '1' : '0');
    QCOMPARE(marks, ticks);
}

void TestReplyScanner::sensorCellsSkipTheUnwrittenCells()
{
    // A set keeps equal positions once, so its size reaches the number of entries only if no two
    // entries share a cell.
    std::set<std::pair<int, int>> cells;
    for (const InputReading::SensorCell &cell : InputReading::SensorCells)
        cells.insert({cell.column, cell.row});
    QCOMPARE(cells.size(), std::size_t(InputReading::EntryCount));
    // These positions must stay without an entry; the message names the one that has been used.
    for (const auto &never : {std::pair{5, 5}, {3, 9}, {3, 10}, {3, 11}, {3, 12}, {5, 11}, {5, 12}})
        QVERIFY2(!cells.count(never),
                 qPrintable(QStringLiteral("column %1 row %2").arg(never.first).arg(never.second)));
    const InputReading::SensorCell &out0 =
        InputReading::SensorCells[InputReading::FirstOutputEntry];
    QCOMPARE(std::pair(out0.column, out0.row), std::pair(5, 6));
    QCOMPARE(out0.label, "OUT0");
}

void TestReplyScanner::gprsSplit_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QList<QByteArray>>("parts");

    QTest::newRow("apn and two empty parts")
        << QByteArray(R"("internet","","")") << QList<QByteArray>{"internet", "", ""};
    // The quotes do not protect a comma, so this value gives four parts instead of three.
    QTest::newRow("comma inside quotes splits")
        << QByteArray(R"("a,b","u","p")") << QList<QByteArray>{"a", "b", "u", "p"};
    // The outer bytes are dropped by position, without checking that they are quotes: 'x' and '!'
    // vanish just the same.
    QTest::newRow("first and last byte skipped whatever they are")
        << QByteArray("xapn,u,pw!") << QList<QByteArray>{"apn", "u", "pw"};
    // This is what the scanner delivers for an empty item. Its one byte is both first and last,
    // and what remains is one empty part, not an empty list.
    QTest::newRow("single blank") << QByteArray(" ") << QList<QByteArray>{""};
    QTest::newRow("empty") << QByteArray() << QList<QByteArray>{""};
    QTest::newRow("only the outer quotes") << QByteArray(R"("")") << QList<QByteArray>{""};
}

void TestReplyScanner::gprsSplit()
{
    QFETCH(QByteArray, value);
    QFETCH(QList<QByteArray>, parts);
    QCOMPARE(ReplyScanner::splitGprs(value), parts);
}

void TestReplyScanner::replyEndsInsideAChunk_data()
{
    QTest::addColumn<QByteArray>("chunk");
    // Offsets just past the trailing bytes of each reply that has more text after it, counted from
    // the start of the chunk.
    QTest::addColumn<QList<qsizetype>>("ends");

    // The literal is split because a hex escape takes in every hex digit that follows; in one
    // piece, "1234" would become part of the escape.
    const QByteArray dump = "*V\x1e" "1234####\r\n";
    const QByteArray reading = "!1\x1e" "2@@@@\r\n";
    const QByteArray numbers = "^+48\x1e" "&&&&\r\n\r\n";
    QTest::newRow("a dump alone ends the chunk: no cut") << dump << QList<qsizetype>{};
    QTest::newRow("a dump, then a reading") << dump + reading
                                            << QList<qsizetype>{dump.size()};
    QTest::newRow("a reading, then text") << reading + "OK\r\n" << QList<qsizetype>{reading.size()};
    QTest::newRow("a number list keeps its four trailing bytes")
        << numbers + "x" << QList<qsizetype>{numbers.size()};
    // The replies are 13, 10 and 13 bytes long, so the cuts fall at 13 and 23. The third reply
    // ends with the chunk at 36 and needs no cut.
    QTest::newRow("three replies in one read")
        << dump + reading + numbers
        << QList<qsizetype>{dump.size(), dump.size() + reading.size()};
    // Two bytes of text, six markers and two trailing bytes make 10. Counting from the first four
    // markers would cut at 8, in the middle of the reply.
    QTest::newRow("a longer run of markers ends at its last four")
        << QByteArray("*x######\r\nOK") << QList<qsizetype>{10};
    // One of the two trailing bytes is still to come, so the reply is not yet complete.
    QTest::newRow("markers without their trailing bytes yet") << QByteArray("*x####\r")
                                                              << QList<qsizetype>{};
    QTest::newRow("plain text") << QByteArray("Zalogowano\r\n#@&\r\n") << QList<qsizetype>{};
}

void TestReplyScanner::replyEndsInsideAChunk()
{
    QFETCH(QByteArray, chunk);
    QFETCH(QList<qsizetype>, ends);
    QCOMPARE(ReplyScanner::replyEnds(chunk), ends);
}

QTEST_GUILESS_MAIN(TestReplyScanner)
#include "tst_replyscanner.moc"
