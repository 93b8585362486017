// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "console/bytematcher.h"
#include "console/consolesearch.h"
#include "link/consolebuffer.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(QList<qsizetype>)

namespace {

// Every start where the text matches, found the slow way: ASCII letters folded when asked.
QList<qsizetype> naiveMatches(const QByteArray &text, const QByteArray &needle, bool caseSensitive)
{
    QList<qsizetype> result;
    for (qsizetype i = 0; i + needle.size() <= text.size(); ++i) {
        const QByteArray window = text.mid(i, needle.size());
        if (caseSensitive ? window == needle : window.toLower() == needle.toLower())
            result.append(i);
    }
    return result;
}

QList<qsizetype> allMatches(const ByteMatcher &matcher, const QByteArray &text)
{
    QList<qsizetype> result;
    for (qsizetype at = matcher.findFirst(text, 0, text.size()); at >= 0;
         at = matcher.findFirst(text, at + 1, text.size()))
        result.append(at);
    return result;
}

} // namespace

// The matcher over bytes, and the stepped search over a console buffer that uses it.
class TestConsoleSearch : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ConsoleBuffer> m_buffer;
    std::unique_ptr<ConsoleSearch> m_search;

    // Waits for the search under way to end.
    void settle() { QTRY_VERIFY_WITH_TIMEOUT(!m_search->isRunning(), 20000); }
    // Lines "line N ALARM" for every n-th line, else "line N ok".
    static QByteArray alarmLines(int lines, int every)
    {
        QByteArray text;
        for (int i = 0; i < lines; ++i)
            text += "line " + QByteArray::number(i) + (i % every == 0 ? " ALARM\r\n" : " ok\r\n");
        return text;
    }

private slots:
    void init()
    {
        m_buffer = std::make_unique<ConsoleBuffer>();
        m_search = std::make_unique<ConsoleSearch>(m_buffer.get());
    }
    void cleanup()
    {
        m_search.reset();
        m_buffer.reset();
    }

    void matcherFindsEveryStart_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<qsizetype>>("starts");

        QTest::newRow("ascii, case kept")
            << "OK" << true << QByteArray("xOKyokOK") << QList<qsizetype>{1, 6};
        QTest::newRow("ascii, any case")
            << "ok" << false << QByteArray("OK ok Ok oK") << QList<qsizetype>{0, 3, 6, 9};
        QTest::newRow("one byte, any case")
            << "a" << false << QByteArray("bAab") << QList<qsizetype>{1, 2};
        QTest::newRow("polish letters, any case")
            << QStringLiteral("żółw") << false << QStringLiteral("ŻÓŁW żółw ŻółW").toUtf8()
            << QList<qsizetype>{0, 8, 16};
        QTest::newRow("polish letters, case kept")
            << QStringLiteral("żółw") << true << QStringLiteral("ŻÓŁW żółw").toUtf8()
            << QList<qsizetype>{8};
        QTest::newRow("invalid utf-8 next to a match") << "ALARM" << true
                                                       << QByteArray("\xff\xfe"
                                                                     "ALARM\xc3")
                                                       << QList<qsizetype>{2};
        QTest::newRow("invalid utf-8 next to a match, any case") << "alarm" << false
                                                                 << QByteArray("\xc3"
                                                                               "AlArM\xff")
                                                                 << QList<qsizetype>{1};
        QTest::newRow("overlapping")
            << "aa" << true << QByteArray("aaaa") << QList<qsizetype>{0, 1, 2};
        QTest::newRow("overlapping, any case")
            << "aA" << false << QByteArray("AAaA") << QList<qsizetype>{0, 1, 2};
        // ÿ (C3 BF) and Ÿ (C5 B8) differ in both bytes; C3 B8 is ø and must not match.
        QTest::newRow("forms of one letter do not mix")
            << QStringLiteral("ÿ") << false << QStringLiteral("øÿŸ").toUtf8()
            << QList<qsizetype>{2, 4};
        QTest::newRow("at the very end")
            << "end" << true << QByteArray("the end") << QList<qsizetype>{4};
        QTest::newRow("longer than the text")
            << "abcdef" << false << QByteArray("abc") << QList<qsizetype>{};
        QTest::newRow("line breaks typed")
            << "\r\nok" << true << QByteArray("x\r\nok\nok") << QList<qsizetype>{1};
    }
    void matcherFindsEveryStart()
    {
        QFETCH(QString, typed);
        QFETCH(bool, caseSensitive);
        QFETCH(QByteArray, text);
        QFETCH(QList<qsizetype>, starts);

        const ByteMatcher matcher(typed, caseSensitive);
        QCOMPARE(allMatches(matcher, text), starts);
        QCOMPARE(matcher.count(text, 0, text.size()), starts.size());
        QCOMPARE(matcher.findLast(text, 0, text.size()), starts.isEmpty() ? -1 : starts.last());
    }

    // Ranges of starts split anywhere add up to the whole: a match across the end of one
    // slice is counted once, in the slice it starts in.
    void matcherRangesSplitAnywhere_data()
    {
        QTest::addColumn<QByteArray>("needle");
        QTest::addColumn<bool>("caseSensitive");
        QTest::newRow("short, case kept") << QByteArray("ab") << true;
        QTest::newRow("short, any case") << QByteArray("aB") << false;
        QTest::newRow("longer, any case") << QByteArray("abaAB") << false;
        QTest::newRow("one byte, any case") << QByteArray("b") << false;
    }
    void matcherRangesSplitAnywhere()
    {
        QFETCH(QByteArray, needle);
        QFETCH(bool, caseSensitive);
        QRandomGenerator random(22);
        QByteArray text;
        for (int i = 0; i < 400; ++i)
            text += "abAB"[random.bounded(4)];
        const QList<qsizetype> expected = naiveMatches(text, needle, caseSensitive);
        const ByteMatcher matcher(QString::fromLatin1(needle), caseSensitive);
        QCOMPARE(allMatches(matcher, text), expected);
        for (qsizetype split = 0; split <= text.size(); ++split) {
            const qint64 before = matcher.count(text, 0, split);
            QCOMPARE(before + matcher.count(text, split, text.size()), qint64(expected.size()));
            const auto firstAfter = std::lower_bound(expected.begin(), expected.end(), split);
            QCOMPARE(matcher.findFirst(text, split, text.size()),
                     firstAfter == expected.end() ? -1 : *firstAfter);
            QCOMPARE(matcher.findLast(text, 0, split),
                     firstAfter == expected.begin() ? -1 : *(firstAfter - 1));
        }
    }

    // A new text shows the first match from the anchor on and numbers it among all.
    void newTextFindsFromTheAnchorAndCounts_data()
    {
        QTest::addColumn<int>("anchorLine");
        QTest::addColumn<int>("expectedLine");
        QTest::addColumn<int>("expectedIndex");
        QTest::newRow("from the start") << 0 << 0 << 1;
        QTest::newRow("from the middle") << 45 << 50 << 6;
        QTest::newRow("on a match") << 50 << 50 << 6;
        QTest::newRow("after the last, wraps to the first") << 405 << 0 << 1;
    }
    void newTextFindsFromTheAnchorAndCounts()
    {
        QFETCH(int, anchorLine);
        QFETCH(int, expectedLine);
        QFETCH(int, expectedIndex);
        const QByteArray text = alarmLines(410, 10); // 41 alarms, on lines 0, 10, ... 400
        m_buffer->append(text);
        const auto lineStart = [&](int line) {
            return text.indexOf("line " + QByteArray::number(line) + ' ');
        };
        QSignalSpy matches(m_search.get(), &ConsoleSearch::matchChanged);

        m_search->start(QStringLiteral("alarm"), false, lineStart(anchorLine));
        settle();
        QVERIFY(m_search->countKnown());
        QCOMPARE(m_search->matchCount(), 41);
        QCOMPARE(m_search->matchIndex(), expectedIndex);
        const qint64 expectedStart = text.indexOf("ALARM", lineStart(expectedLine));
        QCOMPARE(m_search->matchStart(), expectedStart);
        QCOMPARE(m_search->matchEnd(), expectedStart + 5);
        QCOMPARE(matches.last().at(0).toLongLong(), expectedStart);
    }

    void nextAndPreviousWrapRound()
    {
        m_buffer->append(alarmLines(30, 10)); // alarms on lines 0, 10, 20
        m_search->start(QStringLiteral("ALARM"), true, 0);
        settle();
        QList<qint64> indices;
        for (int i = 0; i < 4; ++i) {
            m_search->findNext();
            settle();
            indices.append(m_search->matchIndex());
        }
        QCOMPARE(indices, (QList<qint64>{2, 3, 1, 2}));
        indices.clear();
        for (int i = 0; i < 3; ++i) {
            m_search->findPrevious();
            settle();
            indices.append(m_search->matchIndex());
        }
        QCOMPARE(indices, (QList<qint64>{1, 3, 2}));
        const QByteArray &text = m_buffer->data();
        QCOMPARE(m_search->matchStart(), text.indexOf("ALARM", text.indexOf("ALARM") + 1));
    }

    // Text received after the count is counted as it comes, across the chunks' edges; the
    // match shown keeps its number.
    void laterTextIsCounted()
    {
        m_buffer->append("ALARM 1\r\n");
        m_search->start(QStringLiteral("alarm"), false, 0);
        settle();
        QCOMPARE(m_search->matchCount(), 1);
        for (const char *chunk : {"al", "arm 2\r\nAL", "A", "RM 3\r\n", "nothing\r\n"})
            m_buffer->append(chunk);
        QCOMPARE(m_search->matchCount(), 3);
        QCOMPARE(m_search->matchIndex(), 1);
        m_search->findPrevious();
        settle();
        QCOMPARE(m_search->matchIndex(), 3);
    }

    // Text that arrives while a step back wraps round to the last match does not shift that
    // match's number: it is the last of those before the search began, not of all.
    void textArrivingDuringAWrappedStepBack()
    {
        // The last match lies far back from the end, so that the step back takes many steps.
        QByteArray filler(8 << 20, 'x');
        m_buffer->append("ALARM ALARM! " + filler);
        m_search->start(QStringLiteral("alarm"), false, 0);
        settle();
        QCOMPARE(m_search->matchIndex(), 1);
        m_search->setStepBudget(0); // one slice a step: the text comes in the middle
        m_search->findPrevious();
        QVERIFY(m_search->isRunning());
        m_buffer->append(" ALARM 3\r\n");
        settle();
        QCOMPARE(m_search->matchCount(), 3);
        QCOMPARE(m_search->matchIndex(), 2);
        QCOMPARE(m_search->matchStart(), m_buffer->data().indexOf("ALARM!"));
        m_search->findNext();
        settle();
        QCOMPARE(m_search->matchIndex(), 3);
    }

    void clearingForgetsTheMatch()
    {
        m_buffer->append("ALARM\r\n");
        m_search->start(QStringLiteral("ALARM"), true, 0);
        settle();
        QVERIFY(m_search->hasMatch());
        QSignalSpy matches(m_search.get(), &ConsoleSearch::matchChanged);
        m_buffer->clear();
        QCOMPARE(matches.size(), 1);
        QCOMPARE(matches.last().at(0).toLongLong(), -1);
        QVERIFY(!m_search->hasMatch());
        QCOMPARE(m_search->matchCount(), 0);
        m_buffer->append("xx ALARM");
        QCOMPARE(m_search->matchCount(), 1);
        m_search->findNext();
        settle();
        QCOMPARE(m_search->matchStart(), 3);
        QCOMPARE(m_search->matchIndex(), 1);
    }

    void notFound()
    {
        m_buffer->append(alarmLines(100, 10));
        m_search->start(QStringLiteral("ALARM"), true, 0);
        settle();
        m_search->start(QStringLiteral("alarmx"), false, 0);
        settle();
        QVERIFY(!m_search->hasMatch());
        QVERIFY(m_search->countKnown());
        QCOMPARE(m_search->matchCount(), 0);
        m_search->findNext(); // nothing to go to, nothing breaks
        QVERIFY(!m_search->isRunning());
        QVERIFY(!m_search->hasMatch());
    }

    // A large console is searched in steps that each leave the event loop free: the first
    // match shows while the count goes on, text received meanwhile is counted at the end,
    // and stop() ends it where it is.
    void largeConsoleInSteps()
    {
        QByteArray filler(8 << 20, 'x');
        m_buffer->append("ALARM " + filler + " ALARM");
        m_search->setStepBudget(0); // one slice a step
        QSignalSpy states(m_search.get(), &ConsoleSearch::stateChanged);
        m_search->start(QStringLiteral("alarm"), false, 0);
        QVERIFY(m_search->isRunning());
        QCOMPARE(m_search->matchStart(), 0);
        QVERIFY(!m_search->countKnown());
        QVERIFY(m_search->progress() < 100);
        m_buffer->append(" ALARM");
        settle();
        QVERIFY(states.size() > 4);
        QCOMPARE(m_search->matchCount(), 3);
        QCOMPARE(m_search->matchIndex(), 1);

        m_search->start(QStringLiteral("ALARM"), true, 100);
        QVERIFY(m_search->isRunning());
        QTRY_VERIFY(m_search->progress() > 0);
        m_search->stop();
        QVERIFY(!m_search->isRunning());
        QVERIFY(m_search->wasStopped());
        QVERIFY(!m_search->countKnown());
        // The next step's timer was due at once: it no longer runs.
        const qint64 shown = m_search->matchStart();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(m_search->matchStart(), shown);
        QVERIFY(!m_search->isRunning());
    }
};

QTEST_GUILESS_MAIN(TestConsoleSearch)
#include "tst_consolesearch.moc"
