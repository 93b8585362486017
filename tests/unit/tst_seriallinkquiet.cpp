#include "link/seriallink.h"
#include "pseudoterminal.h"

#include <QAbstractEventDispatcher>
#include <QSignalSpy>
#include <QTest>

// An open link on a silent line costs nothing: no timer of the link or of its port runs, so
// the event loop sleeps until a byte arrives, and a hang-up is still noticed. A line that talks
// steadily is read in frames, never at the cost of a byte or of a reply to our commands.
class TestSerialLinkQuiet : public QObject
{
    Q_OBJECT

private:
    // A link that paces from its first delivery on, with pauses the test ends (or a minute).
    struct PacedLine
    {
        PseudoTerminal pty;
        SerialLink link;
        QList<QByteArray> chunks;

        explicit PacedLine(SerialLink::Pacing pacing = paced())
        {
            QObject::connect(&link, &SerialLink::received, &link,
                             [this](const QByteArray &c) { chunks.append(c); });
            link.setPacing(pacing);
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

        static SerialLink::Pacing paced()
        {
            SerialLink::Pacing pacing;
            pacing.frameMs = 60000;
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
        SerialLink::Pacing pacing = PacedLine::paced();
        pacing.frameMs = 2000;
        PacedLine line(pacing);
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

        QTRY_COMPARE_WITH_TIMEOUT(line.all(), QByteArray("ABC\r\n"), 10000);
        QCOMPARE(line.chunks, (QList<QByteArray>{"A", "BC\r\n"}));

        // The next frame goes the same way.
        QVERIFY(line.link.isReadingPaused());
        line.pty.write("D");
        QTRY_COMPARE(line.pty.unreadBytes(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(line.pty.unreadBytes(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(line.all(), QByteArray("ABC\r\nD"), 10000);
        QCOMPARE(line.chunks.size(), 3);

        // The talk stops: the frame after it finds nothing, and nothing is left ticking.
        QTRY_COMPARE_WITH_TIMEOUT(runningTimers(line.link), 0, 10000);
        QVERIFY(!line.link.isReadingPaused());
        line.pty.write("E");
        QTRY_COMPARE(line.all(), QByteArray("ABC\r\nDE"));
    }

    // A line that hangs up while its bytes wait out a frame is lost once, at the frame's end.
    void hangUpDuringAPauseIsReported()
    {
        SerialLink::Pacing pacing = PacedLine::paced();
        pacing.frameMs = 200;
        PacedLine line(pacing);
        QSignalSpy lost(&line.link, &SerialLink::deviceLost);
        QVERIFY(line.openPausedWith(QByteArray()));
        line.pty.hangUp();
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
        QVERIFY(!line.link.isReadingPaused());
    }

    // Pacing starts only after a while of talk, and never after a big chunk (a flood, or what
    // piled up behind a dialog), which is read on at full speed.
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
