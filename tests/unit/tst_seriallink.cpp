// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "eventbarrier.h"
#include "link/seriallink.h"
#include "pseudoterminal.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>

class TestSerialLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void openFailureNamesTheDevice();
    void writesEachCommandWhole();
    void sentLineIsOnTheWireWhenSendReturns();
    void deliversEveryByteInOrder();
    void neverReentersItsHandler();
    void vanishedDeviceIsReportedOnce();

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
// may be taken for the answer: the line must not wait for the event loop's next turn.
void TestSerialLink::sentLineIsOnTheWireWhenSendReturns()
{
    SerialLink link;
    QVERIFY(link.open(m_pty->slavePath()));
    QVERIFY(link.send("VERSION\r"));
    QVERIFY(m_pty->readWithoutEventLoop(5000));
    QCOMPARE(m_fromTool, QByteArray("VERSION\r"));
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

QTEST_GUILESS_MAIN(TestSerialLink)
#include "tst_seriallink.moc"
