// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "desk.h"
#include "link/seriallink.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using Field = SimSettings::Field;

// The walks of a person at the desk again, over a line that misbehaves the way real ones do:
// replies torn into pieces, modem lines in between, CR-only line ends, text glued to a reply,
// and a line that goes dead.
class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void splitRepliesFillPages_data();
    void splitRepliesFillPages();
    void splitRepliesFillPagesWhileTheControllerTalks_data();
    void splitRepliesFillPagesWhileTheControllerTalks();
    void trailingTextHidesLoginPrompt();
    void trailingTextFillsNothing();
    void noiseAndLineEndsBreakNothing_data();
    void noiseAndLineEndsBreakNothing();
    void droppedLineClosesPortOnce_data();
    void droppedLineClosesPortOnce();

private:
    bool startDesk(const SimOptions &options);
    // Control panel, GSM and Numbers pages, each filled from the controller's reply.
    void pagesFillFromReplies();
    QStringList numberEntries() const;

    std::unique_ptr<Desk> m_desk;
};

bool TestFaults::startDesk(const SimOptions &options)
{
    m_desk = std::make_unique<Desk>(options);
    QString error;
    if (!m_desk->start(&error))
        qWarning("%s", qPrintable(error));
    return error.isEmpty();
}

void TestFaults::cleanup()
{
    const QStringList seen = m_desk->modal().seen();
    const int unexpected = m_desk->modal().unexpected();
    m_desk.reset();
    QVERIFY2(unexpected == 0, qPrintable(seen.join(QLatin1String(" / "))));
}

QStringList TestFaults::numberEntries() const
{
    auto *list = m_desk->find<QListWidget>("ListBoxNumRead1");
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

void TestFaults::pagesFillFromReplies()
{
    SimController &sim = m_desk->sim();
    sim.setSetting(Field::TIME, "17");
    sim.setSetting(Field::GPRSAPN, R"("iot.pl","jan","tajne")");
    sim.setOutput(3, true);

    // A dump sent a byte at a time takes seconds to arrive on a loaded machine: the wait is a
    // ceiling, not a measure.
    constexpr int ReplyWaitMs = 30000;
    m_desk->showPage(Desk::ControlPanel);
    QTRY_COMPARE_WITH_TIMEOUT(m_desk->find<QLineEdit>("EdTime1")->text(), "17", ReplyWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_desk->cell(5, 9), "1", ReplyWaitMs); // OUT3
    QVERIFY(m_desk->find<QCheckBox>("CheckOUTItem3")->isChecked());
    QCOMPARE(m_desk->cell(1, 1), QString::fromLatin1(sim.readingItems().at(0)));
    QCOMPARE(m_desk->cell(3, 4), QString::fromLatin1(sim.readingItems().at(15))); // DS4
    QCOMPARE(m_desk->find<QLineEdit>("EdPWD")->text(), "tajne");

    m_desk->showPage(Desk::Numbers);
    QTRY_COMPARE_WITH_TIMEOUT(numberEntries().size(), SimController::numberSlots, ReplyWaitMs);
    QCOMPARE(numberEntries().at(1), "+48600300400");
    QCOMPARE(numberEntries().at(2), " ");
}

void TestFaults::splitRepliesFillPages_data()
{
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<int>("maxDelayMs");
    QTest::newRow("single-bytes") << 1 << 1;
    QTest::newRow("up-to-7-bytes") << 7 << 3;
    QTest::newRow("up-to-64-bytes") << 64 << 8;
}

// Every reply, the code prompt included, arrives in many reads; each is acted on when its
// last piece arrives.
void TestFaults::splitRepliesFillPages()
{
    QFETCH(int, maxBytes);
    QFETCH(int, maxDelayMs);
    SimOptions options = Desk::quietOptions();
    options.chunkMaxBytes = maxBytes;
    options.chunkMaxDelayMs = maxDelayMs;
    QVERIFY(startDesk(options));
    int appends = 0;
    connect(&m_desk->window().consoleBuffer(), &ConsoleBuffer::appended, this, [&] { ++appends; });

    m_desk->logIn();
    pagesFillFromReplies();
    // The replies came in pieces indeed: more than two reads a reply.
    QVERIFY2(appends > 2 * m_desk->commands().size(),
             qPrintable(QStringLiteral("%1 reads").arg(appends)));
    QCOMPARE(m_desk->console(), m_desk->sim().line().written());
}

void TestFaults::splitRepliesFillPagesWhileTheControllerTalks_data()
{
    splitRepliesFillPages_data();
}

// The same, with the controller talking on its own between its replies, the talk read in
// frames: a reply that takes long to arrive still ends a read of its own.
void TestFaults::splitRepliesFillPagesWhileTheControllerTalks()
{
    QFETCH(int, maxBytes);
    QFETCH(int, maxDelayMs);
    SimOptions options = Desk::quietOptions();
    options.chunkMaxBytes = maxBytes;
    options.chunkMaxDelayMs = maxDelayMs;
    QVERIFY(startDesk(options));
    m_desk->logIn();
    SimController &sim = m_desk->sim();
    sim.flood(qint64(1) << 40, 115, 10);
    QTRY_VERIFY(m_desk->window().link().isReadingPaused());
    pagesFillFromReplies();
    sim.flood(0);
}

// A code prompt with more text after it in the same read is not a prompt: no code is asked.
void TestFaults::trailingTextHidesLoginPrompt()
{
    SimOptions options = Desk::quietOptions();
    options.trailingText = true;
    QVERIFY(startDesk(options));
    m_desk->modal().expect(ModalAnswerer::button(QMessageBox::Yes));
    m_desk->type(QStringLiteral("version"));
    QTRY_VERIFY(m_desk->console().endsWith(SimController::prompt() + "OK\r\n"));
    m_desk->type(QStringLiteral("uptime"));
    QTRY_VERIFY(m_desk->console().count(SimController::prompt()) == 2 &&
                m_desk->console().endsWith("OK\r\n"));
    QCOMPARE(m_desk->modal().seen().size(), 1);
    QVERIFY(!m_desk->sim().isUnlocked());
}

// A framed reply with more text after it in the same read is never recognised: the record,
// the table, the marks, the fields and the number list keep what they had.
void TestFaults::trailingTextFillsNothing()
{
    SimOptions options = Desk::quietOptions();
    options.trailingText = true;
    options.startUnlocked = true;
    QVERIFY(startDesk(options));
    SimController &sim = m_desk->sim();
    sim.setSetting(Field::TIME, "17");
    sim.setOutput(3, true);
    m_desk->press("OpenComBtn");

    m_desk->showPage(Desk::ControlPanel);
    QTRY_VERIFY(m_desk->console().endsWith(sim.inputReading() + "OK\r\n"));
    QVERIFY(m_desk->console().contains(sim.settingsDump() + "OK\r\n"));
    m_desk->showPage(Desk::Numbers);
    QTRY_VERIFY(m_desk->console().endsWith(sim.numberList() + "OK\r\n"));

    QVERIFY(m_desk->window().settings().text(SettingsField::VERSION).isEmpty());
    QCOMPARE(m_desk->find<QLineEdit>("EdTime1")->text(), "3");
    QVERIFY(m_desk->find<QLineEdit>("EdAPN")->text().isEmpty());
    QVERIFY(m_desk->cell(1, 1).isEmpty());
    QVERIFY(m_desk->cell(5, 9).isEmpty());
    QVERIFY(!m_desk->find<QCheckBox>("CheckOUTItem3")->isChecked());
    QVERIFY(numberEntries().isEmpty());
    QCOMPARE(m_desk->modal().seen().size(), 0);
}

void TestFaults::noiseAndLineEndsBreakNothing_data()
{
    QTest::addColumn<bool>("noise");
    QTest::addColumn<bool>("crOnly");
    QTest::addColumn<int>("maxBytes");
    QTest::newRow("modem-lines") << true << false << 0;
    QTest::newRow("cr-only-line-ends") << false << true << 0;
    QTest::newRow("both") << true << true << 0;
    QTest::newRow("both-in-pieces") << true << true << 9;
}

// Unsolicited modem lines between replies and lines ended by CR alone: the login and every
// framed reply still work, and the console holds every byte.
void TestFaults::noiseAndLineEndsBreakNothing()
{
    QFETCH(bool, noise);
    QFETCH(bool, crOnly);
    QFETCH(int, maxBytes);
    SimOptions options = Desk::quietOptions();
    options.noiseLines = noise;
    options.crOnlyLineEnds = crOnly;
    options.chunkMaxBytes = maxBytes;
    options.chunkMaxDelayMs = maxBytes ? 2 : 0;
    QVERIFY(startDesk(options));

    m_desk->logIn();
    pagesFillFromReplies();
    m_desk->showPage(Desk::Console);
    m_desk->type(QStringLiteral("version"));
    const QByteArray end = crOnly ? "\r" : "\r\n";
    QTRY_VERIFY(m_desk->console().endsWith(m_desk->sim().setting(Field::VERSION) + end));

    const QByteArray console = m_desk->console();
    QCOMPARE(console, m_desk->sim().line().written());
    QCOMPARE(console.contains("Zalogowano\r\n"), !crOnly);
    QCOMPARE(console.contains("Ready") || console.contains("+C"), noise);
}

void TestFaults::droppedLineClosesPortOnce_data()
{
    QTest::addColumn<int>("maxBytes");
    QTest::newRow("whole-replies") << 0;
    QTest::newRow("replies-in-pieces") << 16;
}

// The controller hangs up after its fifth answer. The port closes with one message, and the
// console keeps every byte that came before; the tool then connects again as usual.
void TestFaults::droppedLineClosesPortOnce()
{
    QFETCH(int, maxBytes);
    SimOptions options = Desk::quietOptions();
    options.dropAfterCommands = 5; // version, the code, setread, inpread, inpread
    options.chunkMaxBytes = maxBytes;
    options.chunkMaxDelayMs = maxBytes ? 2 : 0;
    QVERIFY(startDesk(options));
    m_desk->noAutomaticReconnection();
    SimController &sim = m_desk->sim();
    QSignalSpy dropped(&sim, &SimController::lineDropped);

    m_desk->logIn();
    m_desk->showPage(Desk::ControlPanel);
    QTRY_COMPARE(m_desk->cell(5, 6), "0");
    sim.setOutput(2, true);
    m_desk->modal().expect(ModalAnswerer::button(QMessageBox::Ok));
    m_desk->press("odswiez");
    QTRY_COMPARE(dropped.size(), 1);
    QTRY_COMPARE(m_desk->modal().seen().size(), 3);

    const QString lost = m_desk->modal().seen().at(2);
    QVERIFY2(lost.section(QLatin1Char('|'), 1).startsWith("Utracono połączenie z urządzeniem"),
             qPrintable(lost));
    QVERIFY(!m_desk->window().link().isOpen());
    QCOMPARE(m_desk->find<QLabel>("Status")->text(), "Status: rozłączono");
    // The last reading came in whole before the line went: its marks are set.
    QCOMPARE(m_desk->cell(5, 8), "1");
    QCOMPARE(m_desk->console(), sim.line().written());

    // Plugged in again: the guard opens the new line and the login goes as the first time.
    QString error;
    QVERIFY2(m_desk->start(&error), qPrintable(error));
    m_desk->logIn();
    QCOMPARE(m_desk->console(), sim.line().written());
    const QStringList seen = m_desk->modal().seen();
    QCOMPARE(seen.size(), 5);
    QCOMPARE(seen.filter(QStringLiteral("Utracono")).size(), 1);
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
