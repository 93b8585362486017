// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "link/linetimes.h"

#include <QTest>

// The receive time of each console line, from the chunks as they came.
class TestLineTimes : public QObject
{
    Q_OBJECT

private slots:
    void eachLineHasItsFirstBytesTime_data()
    {
        QTest::addColumn<QByteArrayList>("chunks");
        // Per line start (in order): the index of the chunk whose time it has.
        QTest::addColumn<QList<int>>("chunkOfLine");

        QTest::newRow("lines in one chunk") << QByteArrayList{"a\r\nb\r\nc"} << QList<int>{0, 0, 0};
        QTest::newRow("a line over two chunks")
            << QByteArrayList{"ala", "rm\r\n", "next"} << QList<int>{0, 2};
        QTest::newRow("a chunk that starts a line")
            << QByteArrayList{"one\r\n", "two\r\n"} << QList<int>{0, 1};
        QTest::newRow("CR LF split between chunks")
            << QByteArrayList{"one\r", "\ntwo"} << QList<int>{0, 1};
        QTest::newRow("CR alone and LF alone")
            << QByteArrayList{"a\rb", "\nc"} << QList<int>{0, 0, 1};
        QTest::newRow("a break at the end of a chunk")
            << QByteArrayList{"one\n", "", "two"} << QList<int>{0, 2};
        QTest::newRow("empty lines") << QByteArrayList{"\r\n", "\r\n\r\n"} << QList<int>{0, 1, 1};
        QTest::newRow("a NUL byte is no break")
            << QByteArrayList{QByteArray("a\0", 2), "b\n", "c"} << QList<int>{0, 2};
    }
    void eachLineHasItsFirstBytesTime()
    {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QList<int>, chunkOfLine);
        LineTimes times;
        QByteArray text;
        QList<qint64> chunkTimes;
        for (int i = 0; i < chunks.size(); ++i) {
            const qint64 time = 1'000'000 + 1000 * i;
            chunkTimes.append(time);
            times.append(text.size(), chunks.at(i), text.isEmpty() ? '\0' : text.back(), time);
            text += chunks.at(i);
        }
        // Line starts as the console shows them.
        QList<qint64> starts{0};
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                continue;
            if ((text[i] == '\r' || text[i] == '\n') && i + 1 < text.size())
                starts.append(i + 1);
        }
        QCOMPARE(starts.size(), chunkOfLine.size());
        for (int line = 0; line < starts.size(); ++line)
            QCOMPARE(times.timeAt(starts.at(line)), chunkTimes.at(chunkOfLine.at(line)));
    }

    // A day of lines, many chunks a millisecond apart: every line keeps its own time, in
    // little memory, across the blocks the store is made of.
    void manyLinesKeepTheirTimes()
    {
        LineTimes times;
        qint64 offset = 0;
        const qint64 start = 1'800'000'000'000;
        QByteArray line = "line of the controller\r\n";
        const int lines = 100'000;
        for (int i = 0; i < lines; ++i) {
            times.append(offset, line, '\n', start + i * 7);
            offset += line.size();
        }
        for (int i : {0, 1, 4095, 4096, 4097, 50'000, lines - 1})
            QCOMPARE(times.timeAt(qint64(i) * line.size()), start + i * 7);
        QVERIFY(times.memoryUsage() <= qint64(lines) * 9);
        // Chunks within one millisecond need no entries of their own.
        LineTimes same;
        for (int i = 0; i < 1000; ++i)
            same.append(qint64(i) * line.size(), line, '\n', start);
        QVERIFY(same.memoryUsage() < times.memoryUsage());
        QCOMPARE(same.timeAt(999 * line.size()), start);
        same.clear();
        QCOMPARE(same.timeAt(0), -1);
    }
};

QTEST_GUILESS_MAIN(TestLineTimes)
#include "tst_linetimes.moc"
