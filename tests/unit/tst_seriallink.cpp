// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "eventbarrier.h"
#include "link/seriallink.h"
#include "pseudoterminal.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QSignalSpy>
#include <QTest>

#include <poll.h>
#include <utility>

class TestSerialLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void openFailureNamesTheDevice();
    void writesEachCommandWhole();
    void sentLineIsOnTheWireWhenSendReturns_data();
    void sentLineIsOnTheWireWhenSendReturns();
    void sendBesideALongLineLosesNothing_data();
    void sendBesideALongLineLosesNothing();
    void deliversEveryByteInOrder();
    void neverReentersItsHandler();
    void vanishedDeviceIsReportedOnce();
    void lineHungUpAtTheSendIsReportedOnce_data();
    void lineHungUpAtTheSendIsReportedOnce();

private:
    PseudoTerminal *m_pty = nullptr;
    QByteArray m_fromTool;
};

void TestSerialLink::init()
{
    m_pty = new PseudoTerminal(this);
    QString error;
    QVERIFY2(m_pty->open(&error), qPrintable(error));
    m_fromTool.clear();
    connect(m_pty, &PseudoTerminal::received, this,
            [this](const QByteArray &data) { m_fromTool += data; });
}

void TestSerialLink::cleanup()
{
    delete m_pty;
    m_pty = nullptr;
}

void TestSerialLink::openFailureNamesTheDevice()
{
    SerialLink link;
    QVERIFY(!link.open(QStringLiteral("/dev/quellnode-no-such-device")));
    QCOMPARE(link.errorString(), "Could not open device /dev/quellnode-no-such-device");
    QVERIFY(!link.isOpen());
}

void TestSerialLink::writesEachCommandWhole()
{
    SerialLink link;
    QVERIFY(link.open(m_pty->slavePath()));
    QVERIFY(link.send("setread\r\n"));
    QVERIFY(link.send("inpread\r\n"));
    QTRY_COMPARE(m_fromTool, QByteArray("setread\r\ninpread\r\n"));
    link.close();
    QVERIFY(!link.send("x\r\n"));
}

// Talk the controller writes after send() has returned comes after the line on the wire, so it
// may be taken for the answer: the line must not wait for the event loop's next turn, also when
// another line went out just before it.
void TestSerialLink::sentLineIsOnTheWireWhenSendReturns_data()
{
    QTest::addColumn<QByteArray>("sentBefore");
    QTest::newRow("right after the open") << QByteArray();
    QTest::newRow("after a line sent in the same turn") << QByteArray("setread\r\n");
}

void TestSerialLink::sentLineIsOnTheWireWhenSendReturns()
{
    QFETCH(QByteArray, sentBefore);
    SerialLink link;
    QVERIFY(link.open(m_pty->slavePath()));
    if (!sentBefore.isEmpty())
        QVERIFY(link.send(sentBefore));
    QVERIFY(link.send("VERSION\r"));
    const QByteArray wire = sentBefore + "VERSION\r";
    while (m_fromTool.size() < wire.size())
        QVERIFY(m_pty->readWithoutEventLoop(5000));
    QCOMPARE(m_fromTool, wire);
}

// A line longer than the kernel takes leaves its rest to the port, which writes it from its
// write notifier as the line drains, on the readiness the event loop found. A send in that
// turn, ahead of the notifier (from a handler of received bytes, or from a queued call, as a
// profile run sends its next line), must not use up the room the notifier was woken for: the
// port's write into the full kernel fails with EAGAIN, which it reports as a lost device, and
// the rest of the line never goes out.
void TestSerialLink::sendBesideALongLineLosesNothing_data()
{
    QTest::addColumn<bool>("fromHandler");
    QTest::newRow("sent from a received() handler") << true;
    QTest::newRow("sent from a queued call") << false;
}

void TestSerialLink::sendBesideALongLineLosesNothing()
{
    QFETCH(bool, fromHandler);
    SerialLink link;
    QSignalSpy lost(&link, &SerialLink::deviceLost);
    QSignalSpy failed(&link, &SerialLink::writeFailed);
    QVERIFY(link.open(m_pty->slavePath()));
    // Far more than the kernel holds: the controller has stopped reading, the rest waits.
    QByteArray longLine;
    for (int i = 0; longLine.size() < 256 * 1024; ++i)
        longLine += QByteArray::number(i) + ' ';
    longLine += "\r\n";
    m_pty->setReading(false);
    QVERIFY(link.send(longLine));
    const QByteArray next = "inpread\r\n";
    bool tried = false;
    bool sent = false;
    const auto sendNext = [&] {
        if (!std::exchange(tried, true))
            sent = link.send(next);
    };
    QObject context; // goes first, with what sendNext refers to
    if (fromHandler) {
        connect(&link, &SerialLink::received, &context, sendNext);
        QVERIFY(m_pty->write("OK\r\n"));
    } else {
        QMetaObject::invokeMethod(&context, sendNext, Qt::QueuedConnection);
    }
    // The controller takes some of the line: room for the port's rest, and for the handler the
    // bytes to read, both there when the event loop next looks.
    QVERIFY(m_pty->readWithoutEventLoop(5000));
    QVERIFY(m_pty->waitForToolEnd(fromHandler ? POLLIN | POLLOUT : POLLOUT, 5000));
    QTRY_VERIFY(tried);
    QVERIFY(EventBarrier::queuedCallsRan());
    QCOMPARE(lost.count(), 0);
    QVERIFY(sent);
    m_pty->setReading(true);
    QTRY_COMPARE_WITH_TIMEOUT(m_fromTool.size(), longLine.size() + next.size(), 10000);
    QCOMPARE(m_fromTool, longLine + next);
    QVERIFY(link.isOpen());
    QCOMPARE(failed.count(), 0);
}

void TestSerialLink::deliversEveryByteInOrder()
{
    SerialLink link;
    QByteArray got;
    int chunks = 0;
    connect(&link, &SerialLink::received, this, [&](const QByteArray &c) {
        got += c;
        ++chunks;
    });
    QVERIFY(link.open(m_pty->slavePath()));
    QByteArray sent;
    for (int i = 0; i < 2000; ++i)
        sent += QByteArray::number(i) + (i % 7 ? " " : "\r\n");
    sent += QByteArray("\0\xff\xc5", 3); // any byte value, a UTF-8 character cut short
    m_pty->write(sent);
    QTRY_COMPARE(got.size(), sent.size());
    QCOMPARE(got, sent);
    QVERIFY(chunks >= 1);
}

// While a handler runs a nested event loop (a modal dialog), bytes that arrive stay waiting;
// they are delivered after it returns, without any new byte having to come first.
void TestSerialLink::neverReentersItsHandler()
{
    SerialLink link;
    QVERIFY(link.open(m_pty->slavePath()));
    QByteArray got;
    int depth = 0;
    int maxDepth = 0;
    bool nestedDone = false;
    connect(&link, &SerialLink::received, this, [&](const QByteArray &chunk) {
        maxDepth = qMax(maxDepth, ++depth);
        got += chunk;
        if (!nestedDone) {
            nestedDone = true;
            m_pty->write("second");
            QEventLoop loop;
            QTimer poll;
            connect(&poll, &QTimer::timeout, &loop, [&] {
                if (link.bytesWaiting() >= 6)
                    loop.quit();
            });
            poll.start(1);
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            loop.exec();
            QCOMPARE(link.bytesWaiting(), 6);
            QCOMPARE(got, QByteArray("first"));
        }
        --depth;
    });
    m_pty->write("first");
    QTRY_COMPARE(got, QByteArray("firstsecond"));
    QCOMPARE(maxDepth, 1);
}

void TestSerialLink::vanishedDeviceIsReportedOnce()
{
    SerialLink link;
    QByteArray got;
    connect(&link, &SerialLink::received, this, [&](const QByteArray &c) { got += c; });
    QSignalSpy lost(&link, &SerialLink::deviceLost);
    QVERIFY(link.open(m_pty->slavePath()));
    m_pty->write("last words\r\n");
    QTRY_COMPARE(got, QByteArray("last words\r\n"));
    m_pty->hangUp();
    QVERIFY(lost.wait(3000));
    QVERIFY(!link.isOpen());
    // No storm of further reports once the port is closed.
    QVERIFY(EventBarrier::queuedCallsRan());
    QCOMPARE(lost.count(), 1);
    QCOMPARE(got, QByteArray("last words\r\n"));
}

// A line that hung up before the link has read of it is told once: by deviceLost(), which
// closes the port, and not also by the send's caller (send() false) or writeFailed().
void TestSerialLink::lineHungUpAtTheSendIsReportedOnce_data()
{
    QTest::addColumn<bool>("longLineGoingOut");
    QTest::newRow("an idle line") << false;
    QTest::newRow("a long line still going out") << true;
}

void TestSerialLink::lineHungUpAtTheSendIsReportedOnce()
{
    QFETCH(bool, longLineGoingOut);
    SerialLink link;
    QSignalSpy lost(&link, &SerialLink::deviceLost);
    QSignalSpy failed(&link, &SerialLink::writeFailed);
    QVERIFY(link.open(m_pty->slavePath()));
    if (longLineGoingOut) {
        m_pty->setReading(false);
        QVERIFY(link.send(QByteArray(256 * 1024, 'a')));
    }
    m_pty->hangUp();
    const bool sent = link.send("inpread\r\n");
    QVERIFY(lost.wait(5000));
    QVERIFY(EventBarrier::queuedCallsRan());
    QCOMPARE(int(!sent) + failed.count() + lost.count(), 1);
    QVERIFY(!link.isOpen());
}

QTEST_GUILESS_MAIN(TestSerialLink)
#include "tst_seriallink.moc"
