// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "link/consolebuffer.h"

#include <QSignalSpy>
#include <QTest>

// The console's bytes survive growth: chunks of every size land exactly, a copy taken earlier
// keeps its contents, and clearing starts over.
class TestConsoleBuffer : public QObject
{
    Q_OBJECT

private slots:
    void keepsEveryByteAcrossGrowth();
    void earlierCopyIsUntouched();
    void clearStartsOver();
};

void TestConsoleBuffer::keepsEveryByteAcrossGrowth()
{
    ConsoleBuffer buffer;
    QSignalSpy appended(&buffer, &ConsoleBuffer::appended);
    QByteArray expected;
    quint32 seed = 7;
    // Sizes from one byte to several megabytes, so the block is regrown many times.
    for (qsizetype size = 1; size < 6 * 1024 * 1024; size = size * 3 + 1) {
        QByteArray chunk(size, Qt::Uninitialized);
        for (char &c : chunk)
            c = char((seed = seed * 1103515245u + 12345u) >> 24);
        const qsizetype before = buffer.size();
        buffer.append(chunk);
        expected += chunk;
        QCOMPARE(appended.last().at(0).value<qsizetype>(), before);
    }
    QCOMPARE(buffer.size(), expected.size());
    QVERIFY(buffer.data() == expected);
    const qsizetype changes = appended.count();
    buffer.append(QByteArrayView());
    QCOMPARE(appended.count(), changes); // an empty chunk is no change
}

void TestConsoleBuffer::earlierCopyIsUntouched()
{
    ConsoleBuffer buffer;
    buffer.append("first part ");
    const QByteArray copy = buffer.data();
    for (int i = 0; i < 1000; ++i)
        buffer.append(QByteArray(4096, 'x'));
    QCOMPARE(copy, QByteArray("first part "));
    QVERIFY(buffer.data().startsWith("first part xxxx"));
}

void TestConsoleBuffer::clearStartsOver()
{
    ConsoleBuffer buffer;
    QSignalSpy cleared(&buffer, &ConsoleBuffer::cleared);
    buffer.append(QByteArray(3 * 1024 * 1024, 'a'));
    buffer.clear();
    QCOMPARE(cleared.count(), 1);
    QVERIFY(buffer.isEmpty());
    buffer.append("after");
    QCOMPARE(buffer.data(), QByteArray("after"));
}

QTEST_GUILESS_MAIN(TestConsoleBuffer)
#include "tst_consolebuffer.moc"
