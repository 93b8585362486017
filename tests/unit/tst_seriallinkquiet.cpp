#include "link/seriallink.h"
#include "pseudoterminal.h"

#include <QAbstractEventDispatcher>
#include <QSignalSpy>
#include <QTest>

// An open link on a silent line costs nothing: no timer of the link or of its port runs, so
// the event loop sleeps until a byte arrives, and a hang-up is still noticed.
class TestSerialLinkQuiet : public QObject
{
    Q_OBJECT

private:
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
};

QTEST_GUILESS_MAIN(TestSerialLinkQuiet)
#include "tst_seriallinkquiet.moc"
