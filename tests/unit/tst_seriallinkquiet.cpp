// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "link/seriallink.h"
#include "pseudoterminal.h"

#include <QAbstractEventDispatcher>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

// An open link on a silent line costs nothing: no timer of the link or of its port runs, so
// the event loop sleeps until a byte arrives, and a hang-up is still noticed. A line that talks
// steadily is read in frames, never at the cost of a byte or of a reply to our commands.
namespace {

// The pacing's time, moved on only by the test: a frame ends when the test says so, however
// slowly the machine runs the test.
class ManualClock : public PaceClock
{
public:
    qint64 nowMs() const override { return m_now; }
    void startFrames(int intervalMs) override
    {
        m_interval = intervalMs;
        m_next = m_now + intervalMs;
        m_running = true;
    }
    void stopFrames() override { m_running = false; }
    bool framesRunning() const override { return m_running; }

    // Moves the time on, ending every frame that ends on the way. A frame's handler may move
    // it on further itself (a dialog that stays open): the time never goes back.
    void advance(qint64 ms)
    {
        const qint64 to = m_now + ms;
        while (m_running && m_next <= to) {
            m_now = m_next;
            m_next += m_interval;
            emit frameEnded();
        }
        m_now = std::max(m_now, to);
    }
    // When the next frame ends if it ends lateMs after it was due.
    qint64 nextFrameEnd(qint64 lateMs) const { return std::max(m_now, m_next + lateMs); }
    // Ends the next frame lateMs after it was due, as an event loop busy at that moment does.
    // The frames after it stay on their time, as a running timer's do; one that would be due
    // already is due a whole interval later.
    void endNextFrameLate(qint64 lateMs)
    {
        m_now = nextFrameEnd(lateMs);
        m_next += m_interval;
        if (m_next < m_now)
            m_next = m_now + m_interval;
        emit frameEnded();
    }

private:
    qint64 m_now = 0;
    qint64 m_next = 0;
    int m_interval = 0;
    bool m_running = false;
};

} // namespace

class TestSerialLinkQuiet : public QObject
{
    Q_OBJECT

private:
    // A link that paces from its first delivery on, by a clock the test moves on.
    struct PacedLine
    {
        PseudoTerminal pty;
        ManualClock clock;
        SerialLink link;
        QList<QByteArray> chunks;

        explicit PacedLine(SerialLink::Pacing pacing = paced())
        {
            QObject::connect(&link, &SerialLink::received, &link,
                             [this](const QByteArray &c) { chunks.append(c); });
            link.setPacing(pacing);
            link.setPaceClock(&clock);
        }
        bool open() { return pty.open() && link.open(pty.slavePath()); }
        // Opens the line, delivers "A", which starts a pause, and leaves `waiting` in the kernel.
        bool openPausedWith(const QByteArray &waiting)
        {
            if (!open())
                return false;
            pty.write("A");
            if (!QTest::qWaitFor([this] { return link.isReadingPaused(); }))
                return false;
            pty.write(waiting);
            return QTest::qWaitFor([&] { return pty.unreadBytes() == waiting.size(); });
        }
        QByteArray all() const { return chunks.join(); }
        // Opens the line and talks as a controller does, a byte every 50 ms, until the link
        // reads in frames (after `steadyAfterMs`); the last byte was delivered 50 ms ago.
        bool openTalkingInFrames(int steadyAfterMs)
        {
            if (!open())
                return false;
            for (int ms = 0; !link.isReadingPaused(); ms += 50) {
                const QByteArray expected = all() + 't';
                pty.write("t");
                if (ms > steadyAfterMs + 100 || !QTest::qWaitFor([&] { return all() == expected; }))
                    return false;
                clock.advance(50);
            }
            return true;
        }

        static SerialLink::Pacing paced()
        {
            SerialLink::Pacing pacing;
            pacing.frameMs = 30;
            pacing.steadyAfterMs = 0;
            return pacing;
        }
    };

    // Timers registered for the link and everything it owns.
    static int runningTimers(const SerialLink &link)
    {
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        int count = int(dispatcher->registeredTimers(const_cast<SerialLink *>(&link)).size());
        for (QObject *child : link.findChildren<QObject *>())
            count += int(dispatcher->registeredTimers(child).size());
        return count;
    }

private slots:
    void openSilentLinkRunsNoTimer()
    {
        PseudoTerminal pty;
        QString error;
        QVERIFY2(pty.open(&error), qPrintable(error));
        SerialLink link;
        QByteArray got;
        connect(&link, &SerialLink::received, this, [&](const QByteArray &c) { got += c; });
        QVERIFY(link.open(pty.slavePath()));
        QCOMPARE(runningTimers(link), 0);

        // After traffic, too: nothing is left ticking once the bytes are delivered.
        pty.write("OK\r\n");
        QTRY_COMPARE(got, QByteArray("OK\r\n"));
        QCOMPARE(runningTimers(link), 0);
    }

    void hangUpOfSilentLineIsReported()
    {
        PseudoTerminal pty;
        QString error;
        QVERIFY2(pty.open(&error), qPrintable(error));
        SerialLink link;
        QSignalSpy lost(&link, &SerialLink::deviceLost);
        QVERIFY(link.open(pty.slavePath()));
        pty.hangUp();
        QVERIFY(lost.wait(3000));
        QCOMPARE(lost.count(), 1);
        QVERIFY(!link.isOpen());
    }

    // A small delivery during steady talk pauses reading; bytes that come meanwhile stay in
    // the kernel and go out together, in order, when the frame ends.
    void steadyTalkIsReadInFrames()
    {
        PacedLine line;
        QVERIFY(line.open());
        line.pty.write("A");
        QTRY_COMPARE(line.all(), QByteArray("A"));
        QVERIFY(line.link.isReadingPaused());

        line.pty.write("B");
        line.pty.write("C\r\n");
        QTRY_COMPARE(line.pty.unreadBytes(), 4);
        QCoreApplication::processEvents();
        QCOMPARE(line.pty.unreadBytes(), 4); // held, though the line is readable
        QCOMPARE(line.chunks.size(), 1);
        line.clock.advance(29);
        QCOMPARE(line.pty.unreadBytes(), 4);

        line.clock.advance(1);
        QCOMPARE(line.chunks, (QList<QByteArray>{"A", "BC\r\n"}));

        // The next frame goes the same way.
        QVERIFY(line.link.isReadingPaused());
        line.pty.write("D");
        QTRY_COMPARE(line.pty.unreadBytes(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(line.pty.unreadBytes(), 1);
        line.clock.advance(30);
        QCOMPARE(line.all(), QByteArray("ABC\r\nD"));
        QCOMPARE(line.chunks.size(), 3);

        // The talk stops: the frame after it finds nothing, and nothing is left ticking.
        line.clock.advance(30);
        QVERIFY(!line.link.isReadingPaused());
        QCOMPARE(runningTimers(line.link), 0);
        line.pty.write("E");
        QTRY_COMPARE(line.all(), QByteArray("ABC\r\nDE"));
    }

    // Frame after frame the bytes go into the same storage, unless a handler keeps a chunk:
    // nothing is allocated while the talk goes on.
    void framesReuseTheirStorage()
    {
        PseudoTerminal pty;
        QVERIFY(pty.open());
        ManualClock clock;
        SerialLink link;
        link.setPacing(PacedLine::paced());
        link.setPaceClock(&clock);
        QList<const char *> storage;
        QByteArray got;
        QByteArray kept;
        connect(&link, &SerialLink::received, this, [&](const QByteArray &chunk) {
            storage.append(chunk.constData());
            got.append(chunk.constData(), chunk.size()); // a copy of the bytes, not the chunk
            if (chunk == "keep")
                kept = chunk;
        });
        QVERIFY(link.open(pty.slavePath()));
        pty.write("A");
        QTRY_VERIFY(link.isReadingPaused());
        for (const QByteArray frame : {"one", "two", "three", "keep", "five"}) {
            pty.write(frame);
            QTRY_COMPARE(pty.unreadBytes(), frame.size());
            clock.advance(30);
            QVERIFY(got.endsWith(frame));
        }
        QCOMPARE(got, QByteArray("Aonetwothreekeepfive"));
        QCOMPARE(storage.at(2), storage.at(1));
        QCOMPARE(storage.at(3), storage.at(1));
        QCOMPARE(storage.at(4), storage.at(1));
        QVERIFY(storage.at(5) != kept.constData()); // what a handler keeps stays its own
        QCOMPARE(kept, QByteArray("keep"));
    }

    // A line that hangs up while its bytes wait out a frame is lost once, at the frame's end.
    void hangUpDuringAPauseIsReported()
    {
        PacedLine line;
        QSignalSpy lost(&line.link, &SerialLink::deviceLost);
        QVERIFY(line.openPausedWith(QByteArray()));
        line.pty.hangUp();
        line.clock.advance(30);
        QVERIFY(lost.wait(3000));
        QCOMPARE(lost.count(), 1);
        QVERIFY(!line.link.isOpen());
        QVERIFY(!line.link.isReadingPaused());
    }

    // Replies answer our commands and are recognised only where a chunk ends: a send ends a
    // pause at once, and its answer is delivered chunk by chunk as it comes.
    void sentLineIsAnsweredAsItComes()
    {
        PacedLine line;
        QVERIFY(line.openPausedWith("B"));

        QVERIFY(line.link.send("setread\r"));
        QVERIFY(!line.link.isReadingPaused());
        QTRY_COMPARE(line.all(), QByteArray("AB"));
        line.pty.write("*dump####\r\n");
        QTRY_COMPARE(line.all(), QByteArray("AB*dump####\r\n"));
        QCOMPARE(line.chunks, (QList<QByteArray>{"A", "B", "*dump####\r\n"}));
    }

    // After a send every chunk comes as it is read until the answer's end has arrived at the
    // end of one; the talk after it is read in frames again. What ends the answer depends on
    // what was asked: a line end, the frame of the reply asked for, or the login prompt. A
    // controller talks in whole lines, and while the talk is read in frames a frame's worth
    // of it waits in the kernel when a line is sent: those lines came before the send and are
    // no answer. Nor is the sent line echoed back.
    void framesComeBackOnceTheAnswerHasEnded_data()
    {
        QTest::addColumn<QByteArray>("waiting"); // in the kernel at the send, after "A"
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QList<QByteArray>>("notTheEnd"); // pieces that leave the wait on
        QTest::addColumn<QByteArray>("answerEnd");
        QTest::newRow("command, its line") << QByteArray() << QByteArray("VERSION\r")
                                           << QList<QByteArray>{"v1."} << QByteArray("2\r\n");
        QTest::newRow("command, its line split at CR LF")
            << QByteArray() << QByteArray("VERSION\r\n") << QList<QByteArray>{"v1.2"}
            << QByteArray("\r");
        QTest::newRow("input reading, not a line before its frame")
            << QByteArray() << QByteArray("inpread\r\n")
            << QList<QByteArray>{"+CREG: 1\r\n", "!12\x1e"} << QByteArray("34@@@@\r\n");
        QTest::newRow("settings dump, its end in two pieces")
            << QByteArray() << QByteArray("setread\r\n")
            << QList<QByteArray>{"*a\x1e"
                                 "b#",
                                 "##"}
            << QByteArray("#\r\n");
        QTest::newRow("number list") << QByteArray() << QByteArray("numread=1\r\n")
                                     << QList<QByteArray>{"^1\x1e"
                                                          "2\r\n"}
                                     << QByteArray("&&&&\r\n\r\n");
        QTest::newRow("a locked controller's prompt")
            << QByteArray() << QByteArray("inpread\r\n")
            << QList<QByteArray>{"Podaj kod autoryzacji:--"} << QByteArray("--");
        const QByteArray version("VERSION\r");
        QTest::newRow("whole lines of talk waiting for their frame")
            << QByteArray("\r\ntemp=21.5\r\nIN1=0\r\n") << version << QList<QByteArray>{}
            << QByteArray("v1.2\r\n");
        QTest::newRow("the echo, then the answer")
            << QByteArray("\r\n") << version << QList<QByteArray>{"VERSION\r\n"}
            << QByteArray("v1.2\r\n");
        QTest::newRow("the echo and the answer in one chunk")
            << QByteArray("\r\n") << version << QList<QByteArray>{}
            << QByteArray("VERSION\r\nv1.2\r\n");
        QTest::newRow("talk waiting, then the echo in pieces")
            << QByteArray("\r\ntemp=21.5\r\n") << version
            << QList<QByteArray>{"VERS", "ION\r", "\n"} << QByteArray("v1.2\r\n");
        QTest::newRow("a line that only begins like the echo")
            << QByteArray("\r\n") << version << QList<QByteArray>{} << QByteArray("VERSIONS\r\n");
        QTest::newRow("the echo's text at the end of another line")
            << QByteArray() << version << QList<QByteArray>{} << QByteArray("VERSION\r\n");
    }

    void framesComeBackOnceTheAnswerHasEnded()
    {
        QFETCH(QByteArray, waiting);
        QFETCH(QByteArray, sent);
        QFETCH(QList<QByteArray>, notTheEnd);
        QFETCH(QByteArray, answerEnd);
        PacedLine line;
        QSignalSpy answered(&line.link, &SerialLink::answerEnded);
        QVERIFY(line.openPausedWith(waiting));
        QVERIFY(line.link.send(sent));
        QVERIFY(!line.link.isReadingPaused());
        QByteArray expected = "A" + waiting;
        QTRY_COMPARE(line.all(), expected);
        QVERIFY(line.link.isAwaitingAnswer());
        QCOMPARE(answered.count(), 0);
        for (const QByteArray &piece : notTheEnd) {
            line.pty.write(piece);
            expected += piece;
            QTRY_COMPARE(line.all(), expected);
            QVERIFY(line.link.isAwaitingAnswer());
            QVERIFY(!line.link.isReadingPaused());
            QCOMPARE(answered.count(), 0);
        }
        line.pty.write(answerEnd);
        expected += answerEnd;
        QTRY_COMPARE(line.all(), expected);
        QVERIFY(!line.link.isAwaitingAnswer());
        QCOMPARE(answered.count(), 1);
        QVERIFY(line.link.isReadingPaused()); // the answer's own chunk starts the next frame
        QCOMPARE(line.pty.unreadBytes(), 0);
        QCOMPARE(line.chunks.size(), notTheEnd.size() + 2 + (waiting.isEmpty() ? 0 : 1));
    }

    // An answer that never ends keeps the talk from frames only for the answer's wait.
    void framesComeBackWhenTheAnswerDoesNotCome()
    {
        SerialLink::Pacing pacing = PacedLine::paced();
        pacing.answerWaitMs = 1000;
        PacedLine line(pacing);
        QVERIFY(line.openPausedWith(QByteArray()));
        QVERIFY(line.link.send("VERSION\r"));
        line.pty.write("talk");
        QTRY_COMPARE(line.all(), QByteArray("Atalk"));
        line.clock.advance(999);
        line.pty.write(" on");
        QTRY_COMPARE(line.all(), QByteArray("Atalk on"));
        QVERIFY(!line.link.isReadingPaused());
        line.clock.advance(1);
        QVERIFY(!line.link.isAwaitingAnswer());
        line.pty.write(" and on");
        QTRY_COMPARE(line.all(), QByteArray("Atalk on and on"));
        QVERIFY(line.link.isReadingPaused());
    }

    // At the line's full rate a send mostly finds a line of talk half-way in the kernel, and
    // the controller finishes that line before it answers: the rest of the talk line is not
    // the answer, which must still come as it arrives. The end of that rest is shown at once
    // all the same: a controller may have written its answer into the middle of the line.
    void restOfATalkLineIsNoAnswer_data()
    {
        QTest::addColumn<QByteArray>("restOfTalk");
        QTest::addColumn<QByteArray>("next");
        QTest::newRow("the talk line finished, then the answer")
            << QByteArray("1.5\r\n") << QByteArray("v1.2\r\n");
        QTest::newRow("the answer written into the talk line")
            << QByteArray("v1.2\r\n") << QByteArray("1.5\r\n");
    }

    void restOfATalkLineIsNoAnswer()
    {
        QFETCH(QByteArray, restOfTalk);
        QFETCH(QByteArray, next);
        PacedLine line;
        QSignalSpy answered(&line.link, &SerialLink::answerEnded);
        QSignalSpy mayHaveCome(&line.link, &SerialLink::answerMayHaveCome);
        QVERIFY(line.openPausedWith("\r\ntemp=2"));
        QVERIFY(line.link.send("VERSION\r"));
        line.pty.write(restOfTalk);
        QTRY_COMPARE(line.all(), "A\r\ntemp=2" + restOfTalk);
        QCOMPARE(mayHaveCome.count(), 1);
        QCOMPARE(answered.count(), 0);
        QVERIFY(line.link.isAwaitingAnswer());
        line.pty.write(next);
        const QByteArray all = "A\r\ntemp=2" + restOfTalk + next;
        QTRY_COMPARE(line.all(), all); // as it comes: the frame's clock stands still
        QCOMPARE(answered.count(), 1);
        QCOMPARE(mayHaveCome.count(), 1);
        line.clock.advance(30);
        QCOMPARE(line.all(), all);
    }

    // Text without line breaks has no line under way to finish: the first line end after the
    // send is the answer's.
    void answerInTextWithoutLineBreaks()
    {
        PacedLine line;
        QSignalSpy answered(&line.link, &SerialLink::answerEnded);
        QSignalSpy mayHaveCome(&line.link, &SerialLink::answerMayHaveCome);
        const QByteArray words = QByteArray("ok temp ").repeated(80);
        QVERIFY(line.openPausedWith(words));
        QVERIFY(line.link.send("VERSION\r"));
        line.pty.write("v1.2\r\n");
        QTRY_COMPARE(line.all(), "A" + words + "v1.2\r\n");
        QCOMPARE(answered.count(), 1);
        QCOMPARE(mayHaveCome.count(), 0);
    }

    // A port opened again (perhaps on another controller) knows nothing of the talk of the
    // last connection: the rest of a line under way at a send is told as on a new link.
    void reopenedLinkForgetsTheLastConnectionsTalk_data()
    {
        QTest::addColumn<QByteArray>("lastConnection");
        QTest::newRow("a new link") << QByteArray();
        QTest::newRow("opened again after a line of talk") << QByteArray("ok\r\n");
    }

    void reopenedLinkForgetsTheLastConnectionsTalk()
    {
        QFETCH(QByteArray, lastConnection);
        PacedLine line;
        QSignalSpy answered(&line.link, &SerialLink::answerEnded);
        QVERIFY(line.open());
        if (!lastConnection.isEmpty()) {
            line.pty.write(lastConnection);
            QTRY_COMPARE(line.all(), lastConnection);
            line.link.close();
            QVERIFY(line.link.open(line.pty.slavePath()));
        }
        line.pty.write("temp=2");
        QTRY_COMPARE(line.all(), lastConnection + "temp=2");
        QVERIFY(line.link.send("VERSION\r"));
        line.pty.write("1.5\r\n");
        QTRY_COMPARE(line.all(), lastConnection + "temp=21.5\r\n");
        QCOMPARE(answered.count(), 1);
        QVERIFY(!line.link.isAwaitingAnswer());
    }

    // A settings dump that comes slowly, still arriving when the answer's wait has passed,
    // and talk right behind it: the dump's end must still end a chunk of its own, or the
    // scanner never sees the dump and the pages keep their old values.
    void slowAnswerStillEndsAChunkOfItsOwn()
    {
        SerialLink::Pacing pacing = PacedLine::paced();
        pacing.answerWaitMs = 1000;
        PacedLine line(pacing);
        QVERIFY(line.openPausedWith(QByteArray()));
        QVERIFY(line.link.send("setread\r\n"));
        QByteArray expected = "A";
        for (const QByteArray piece : {"*a\x1e", "b\x1e", "c#"}) {
            if (piece != "*a\x1e")
                line.clock.advance(600);
            line.pty.write(piece);
            expected += piece;
            QTRY_COMPARE(line.all(), expected);
        }
        line.pty.write("###\r\n");
        expected += "###\r\n";
        if (line.link.isReadingPaused()) {
            QTRY_COMPARE(line.pty.unreadBytes(), 5);
            line.pty.write("temp=21.5\r\n"); // the talk goes on before the frame ends
            QTRY_COMPARE(line.pty.unreadBytes(), 16);
            line.clock.advance(30);
        }
        QTRY_VERIFY(line.all().startsWith(expected));
        QVERIFY(line.chunks.contains("###\r\n"));
    }

    // A framed reply that begins and never ends, the controller talking on: it is awaited
    // while its bytes keep coming, but never longer than answerLongestMs from the send.
    void begunReplyIsAwaitedNoLongerThanTheLongestWait()
    {
        SerialLink::Pacing pacing = PacedLine::paced();
        pacing.answerWaitMs = 1000;
        pacing.answerLongestMs = 3000;
        PacedLine line(pacing);
        QVERIFY(line.openPausedWith(QByteArray()));
        QVERIFY(line.link.send("setread\r\n"));
        QByteArray expected = "A*a\x1e";
        line.pty.write("*a\x1e");
        QTRY_COMPARE(line.all(), expected);
        for (int i = 1; i <= 5; ++i) {
            line.clock.advance(600);
            line.pty.write("t\r\n");
            expected += "t\r\n";
            QTRY_COMPARE(line.all(), expected);
            QCOMPARE(line.link.isAwaitingAnswer(), i < 5);
        }
    }

    // Pacing starts only after a while of talk, and never after a big chunk that ends a
    // silence (a flood), which is read on at full speed.
    void noPauseAtTheStartOfTalkNorAfterABigChunk_data()
    {
        QTest::addColumn<int>("steadyAfterMs");
        QTest::addColumn<qint64>("smallChunk");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("paused");
        QTest::newRow("small chunk in steady talk")
            << 0 << qint64(8) << QByteArray("1234567") << true;
        QTest::newRow("talk just started") << 60000 << qint64(8) << QByteArray("1234567") << false;
        QTest::newRow("big chunk") << 0 << qint64(8) << QByteArray("12345678") << false;
    }
    void noPauseAtTheStartOfTalkNorAfterABigChunk()
    {
        QFETCH(int, steadyAfterMs);
        QFETCH(qint64, smallChunk);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, paused);
        SerialLink::Pacing pacing = PacedLine::paced();
        pacing.steadyAfterMs = steadyAfterMs;
        pacing.smallChunk = smallChunk;
        PacedLine line(pacing);
        QVERIFY(line.open());
        line.pty.write(bytes);
        QTRY_COMPARE(line.all(), bytes);
        QCOMPARE(line.link.isReadingPaused(), paused);
    }

    // A frame read late, the event loop busy with a paint or a page when it was due, holds more
    // than a frame's worth of the talk, and comes more than a frame after the last: it is still
    // the talk, read in frames on. But a frame that holds more than the line could have carried
    // meanwhile, or fills the kernel's buffer, is a flood, read on as it comes. The pacing as
    // the program has it: frames of 80 ms at 115200 baud, 11.52 bytes a millisecond.
    void frameReadLateIsStillTheTalk_data()
    {
        QTest::addColumn<int>("lateMs");
        QTest::addColumn<int>("lineRates"); // how fast the bytes come, in the line's full rate
        QTest::addColumn<bool>("talk");
        QTest::newRow("on time") << 0 << 1 << true;
        QTest::newRow("10 ms late") << 10 << 1 << true;
        QTest::newRow("a quarter of a frame late") << 20 << 1 << true;
        QTest::newRow("half a frame late") << 40 << 1 << true;
        QTest::newRow("a frame and a half late") << 120 << 1 << true;
        QTest::newRow("three times the line's rate") << 0 << 3 << false;
        QTest::newRow("late enough to fill the kernel's buffer") << 300 << 1 << false;
    }
    void frameReadLateIsStillTheTalk()
    {
        QFETCH(int, lateMs);
        QFETCH(int, lineRates);
        QFETCH(bool, talk);
        const SerialLink::Pacing pacing;
        const double bytesPerMs = lineRates * pacing.lineBytesPerMs;
        PacedLine line(pacing);
        QVERIFY2(line.openTalkingInFrames(pacing.steadyAfterMs), "the frames never started");
        QByteArray expected = line.all();
        qint64 deliveredAt = line.clock.nowMs() - 50;
        for (int frame = 0; frame < 3; ++frame) {
            const qint64 waitedMs = line.clock.nextFrameEnd(lateMs) - deliveredAt;
            const QByteArray bytes(int(waitedMs * bytesPerMs), char('a' + frame));
            line.pty.write(bytes);
            // What the line discipline holds; the pseudo-terminal keeps the rest for it.
            QTRY_COMPARE(line.pty.unreadBytes(), std::min<int>(int(bytes.size()), 4095));
            line.clock.endNextFrameLate(lateMs);
            expected += bytes;
            QTRY_COMPARE(line.all(), expected);
            if (!talk) {
                QVERIFY2(!line.link.isReadingPaused(), "the flood was held to frames");
                return;
            }
            QVERIFY2(line.link.isReadingPaused(), "the late frame ended the frames");
            deliveredAt = line.clock.nowMs();
        }
    }

    // A dialog opened from a handler while the talk is read in frames: the port reads on as it
    // comes, and what piled up meanwhile goes out as one chunk when the handler returns, far
    // more than the kernel's buffer holds after a dialog of a second. The talk goes on in
    // frames after it; a flood that came meanwhile is read on as it comes.
    void pileBehindADialogInFrames_data()
    {
        QTest::addColumn<int>("lineRates"); // how fast the bytes come, in the line's full rate
        QTest::addColumn<bool>("talk");
        QTest::newRow("talk behind the dialog") << 1 << true;
        QTest::newRow("a flood behind the dialog") << 5 << false;
    }
    void pileBehindADialogInFrames()
    {
        QFETCH(int, lineRates);
        QFETCH(bool, talk);
        const SerialLink::Pacing pacing;
        const double bytesPerMs = lineRates * pacing.lineBytesPerMs;
        PacedLine line(pacing);
        QVERIFY2(line.openTalkingInFrames(pacing.steadyAfterMs), "the frames never started");
        QByteArray expected = line.all();
        constexpr qint64 kDialogMs = 1000;
        const QByteArray pile(int((kDialogMs + pacing.frameMs) * bytesPerMs), 'p');
        bool inDialog = false;
        QObject::connect(&line.link, &SerialLink::received, &line.link,
                         [&](const QByteArray &chunk) {
                             if (chunk != "D" || inDialog)
                                 return;
                             inDialog = true;
                             line.clock.advance(kDialogMs);
                             line.pty.write(pile);
                             QTRY_COMPARE(line.link.bytesWaiting(), pile.size());
                             inDialog = false;
                         });
        line.pty.write("D");
        QTRY_COMPARE(line.pty.unreadBytes(), 1);
        line.clock.advance(pacing.frameMs);
        expected += 'D';
        expected += pile;
        QTRY_COMPARE(line.all(), expected);
        QCOMPARE(line.link.isReadingPaused(), talk);
    }

    // An answer read as it comes, the event loop busy for longer than a silence when its bytes
    // came: they waited in the kernel while the talk went on, so the talk is read in frames
    // again as soon as the answer has ended. (Going by the line's rate alone is no mend: on a
    // busy machine a flood's full kernel buffer is read some 300 ms apart, no faster than the
    // line, and the flood would then be read in frames.)
    void answerReadLateIsNoSilence_data()
    {
        QTest::addColumn<int>("lateMs");
        QTest::newRow("read at once") << 60;
        QTest::newRow("event loop busy for a silence and a half") << 150;
    }
    void answerReadLateIsNoSilence()
    {
        QFETCH(int, lateMs);
        const SerialLink::Pacing pacing;
        PacedLine line(pacing);
        QVERIFY2(line.openTalkingInFrames(pacing.steadyAfterMs), "the frames never started");
        QByteArray expected = line.all();
        // The last delivery was 50 ms ago.
        QVERIFY(line.link.send("version\r"));
        QVERIFY(!line.link.isReadingPaused());
        // The talk's line, which ends with the answer's line end, at the line's full rate.
        const QByteArray answer = QByteArray(int(lateMs * pacing.lineBytesPerMs) - 2, 'x') + "\r\n";
        line.pty.write(answer);
        line.clock.advance(lateMs - 50);
        expected += answer;
        QTRY_COMPARE(line.all(), expected);
        QVERIFY(!line.link.isAwaitingAnswer());
        QEXPECT_FAIL("event loop busy for a silence and a half",
                     "a chunk read talkGapMs or more after the last is taken for the first "
                     "after a silence, however big it is",
                     Continue);
        QVERIFY2(line.link.isReadingPaused(), "the late answer ended the frames");
    }

    // A flood is read in pieces of any size: a small piece after a big one must not pause the
    // reading, or the flood would go at one kernel buffer a frame. Frames come back once the
    // chunks have been small for a while.
    void smallReadInAFloodDoesNotPause()
    {
        SerialLink::Pacing pacing = PacedLine::paced();
        pacing.steadyAfterMs = 100;
        pacing.smallChunk = 8;
        pacing.lineBytesPerMs = 0.1; // a line slow enough for 8 bytes in 30 ms to be a flood
        PacedLine line(pacing);
        QVERIFY(line.open());
        const auto deliver = [&line](const QByteArray &bytes) {
            const QByteArray expected = line.all() + bytes;
            line.pty.write(bytes);
            return QTest::qWaitFor([&] { return line.all() == expected; });
        };
        // Steady talk: paused.
        QVERIFY(deliver("a"));
        line.clock.advance(50);
        QVERIFY(deliver("b"));
        line.clock.advance(50);
        QVERIFY(deliver("c"));
        QVERIFY(line.link.isReadingPaused());

        // The flood's big piece comes with the frame's end; its next piece is small.
        line.pty.write("12345678");
        QTRY_COMPARE(line.pty.unreadBytes(), 8);
        line.clock.advance(30);
        QCOMPARE(line.all(), QByteArray("abc12345678"));
        QVERIFY(!line.link.isReadingPaused());
        QVERIFY(deliver("d"));
        QVERIFY(!line.link.isReadingPaused());

        // Small chunks for a while: talk again, read in frames.
        line.clock.advance(50);
        QVERIFY(deliver("e"));
        QVERIFY(!line.link.isReadingPaused());
        line.clock.advance(50);
        QVERIFY(deliver("f"));
        QVERIFY(line.link.isReadingPaused());

        // A big answer to a send is no flood: the talk after it is read in frames at once.
        QVERIFY(line.link.send("version\r\n"));
        QVERIFY(!line.link.isReadingPaused());
        QVERIFY(deliver("Quellnode 1.0.0 build 4711\r\n"));
        QVERIFY(deliver("g"));
        QVERIFY(line.link.isReadingPaused());
    }

    // A line that hangs up while talk waits out its frame in the kernel: what the controller
    // had sent before it went is still shown, as on a line read as it comes.
    void hangUpKeepsTheTalkOfTheLastFrame()
    {
        PacedLine line;
        QSignalSpy lost(&line.link, &SerialLink::deviceLost);
        QVERIFY(line.openPausedWith("BC\r\n"));
        line.pty.hangUp();
        line.clock.advance(30);
        QVERIFY(lost.count() == 1 || lost.wait(3000));
        // The kernel throws a hung-up line's input away (its reads end at once), so the bytes
        // the frame left waiting are gone: up to a frame of the controller's last words.
        QEXPECT_FAIL("", "the bytes that wait out a frame are lost when the line hangs up",
                     Continue);
        QCOMPARE(line.all(), QByteArray("ABC\r\n"));
    }

    // A handler that runs the event loop (a dialog) while the talk is read in frames: the
    // frames that end meanwhile deliver nothing, and once it returns every byte follows in
    // order; a line sent from the dialog is answered as it comes.
    void dialogInAHandlerDuringFrames()
    {
        PacedLine line;
        QSignalSpy answered(&line.link, &SerialLink::answerEnded);
        bool inDialog = false;
        QObject::connect(&line.link, &SerialLink::received, &line.link,
                         [&](const QByteArray &chunk) {
                             if (chunk != "B" || inDialog)
                                 return;
                             inDialog = true;
                             line.pty.write("C");
                             QTRY_COMPARE(line.pty.unreadBytes(), 1); // the frame holds it
                             line.clock.advance(30);
                             line.pty.write("D\r\n");
                             QTRY_COMPARE(line.link.bytesWaiting(), 4);
                             QVERIFY(line.link.send("VERSION\r"));
                             line.pty.write("v1.2\r\n");
                             QTRY_COMPARE(line.link.bytesWaiting(), 10);
                             line.clock.advance(30);
                             inDialog = false;
                         });
        QVERIFY(line.openPausedWith("B"));
        line.clock.advance(30);
        QTRY_COMPARE(line.all(), QByteArray("ABCD\r\nv1.2\r\n"));
        QCOMPARE(answered.count(), 1);
        QVERIFY(!line.link.isAwaitingAnswer());
        // The talk after it goes by frames again.
        QVERIFY(line.link.isReadingPaused());
        line.pty.write("E");
        QTRY_COMPARE(line.pty.unreadBytes(), 1);
        line.clock.advance(30);
        QCOMPARE(line.all(), QByteArray("ABCD\r\nv1.2\r\nE"));
    }

    // The port closed from a handler while the talk waits out a frame in the kernel: the
    // bytes that waited follow the chunk being handled, in order.
    void closeFromAHandlerDuringFramesKeepsEveryByte()
    {
        PacedLine line;
        QObject::connect(&line.link, &SerialLink::received, &line.link,
                         [&](const QByteArray &chunk) {
                             if (chunk != "B")
                                 return;
                             line.pty.write("CD");
                             QTRY_COMPARE(line.pty.unreadBytes(), 2);
                             line.link.close();
                         });
        QVERIFY(line.openPausedWith("B"));
        line.clock.advance(30);
        QCOMPARE(line.all(), QByteArray("ABCD"));
        QVERIFY(!line.link.isOpen());
        QVERIFY(!line.link.isReadingPaused());
    }

    // Closed during a pause and opened again at once, before the event loop has run (a
    // reconnect): the new port's talk goes by frames as before, nothing of it left behind.
    void reopenRightAfterACloseDuringAPause()
    {
        PacedLine line;
        QVERIFY(line.openPausedWith("BC"));
        line.link.close();
        QVERIFY(line.link.open(line.pty.slavePath()));
        line.pty.write("D");
        QTRY_COMPARE(line.all(), QByteArray("ABCD"));
        QVERIFY(line.link.isReadingPaused());
        line.pty.write("E");
        QTRY_COMPARE(line.pty.unreadBytes(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(line.pty.unreadBytes(), 1); // held for the frame's end
        line.clock.advance(30);
        QCOMPARE(line.all(), QByteArray("ABCDE"));
        line.clock.advance(30);
        QVERIFY(!line.link.isReadingPaused());
        line.pty.write("F");
        QTRY_COMPARE(line.all(), QByteArray("ABCDEF"));
    }

    // Closing the port during a pause still delivers what already waited in the kernel.
    void closeDuringPauseKeepsWaitingBytes()
    {
        PacedLine line;
        QVERIFY(line.openPausedWith("BC"));
        line.link.close();
        QCOMPARE(line.all(), QByteArray("ABC"));
        QVERIFY(!line.link.isReadingPaused());
    }
};

QTEST_GUILESS_MAIN(TestSerialLinkQuiet)
#include "tst_seriallinkquiet.moc"
