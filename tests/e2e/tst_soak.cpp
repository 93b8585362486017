// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "desk.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Integrity under load: the controller streams tens of megabytes of text in writes of random
// size while the Control panel's auto-refresh asks for a reading every second, and the console
// must hold exactly the bytes the controller put on the line, in order. Prints the throughput
// and the peak memory of the process (tool and simulator together).
class TestSoak : public QObject
{
    Q_OBJECT

private slots:
    void floodWithAutoRefreshKeepsEveryByte();
};

namespace {

// Size of the flood; QUELLNODE_SOAK_MB overrides it for a longer run by hand.
qint64 floodBytes()
{
    bool ok = false;
    const int mb = qEnvironmentVariableIntValue("QUELLNODE_SOAK_MB", &ok);
    return qint64(ok && mb > 0 ? mb : 50) * 1024 * 1024;
}

QByteArray statusLine(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return "?";
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).simplified();
    }
    return "?";
}

} // namespace

void TestSoak::floodWithAutoRefreshKeepsEveryByte()
{
    Desk desk;
    QString error;
    QVERIFY2(desk.start(&error), qPrintable(error));
    SimController &sim = desk.sim();
    const ConsoleBuffer &console = desk.window().consoleBuffer();

    desk.logIn();
    desk.showPage(Desk::ControlPanel);
    QTRY_COMPARE(desk.cell(5, 6), "0");
    auto *autoRefresh = desk.find<QCheckBox>("AutoRefresh");
    desk.mark("AutoRefresh");
    QVERIFY(autoRefresh->isChecked());
    QVERIFY(!desk.find<QPushButton>("ClearBtn")->isEnabled());

    // A reading recognised in the middle of the flood ticks OUT3: note where the console was.
    auto *out3 = desk.find<QCheckBox>("CheckOUTItem3");
    qsizetype tickedAt = -1;
    connect(out3, &QCheckBox::toggled, this, [&](bool on) {
        if (on && tickedAt < 0)
            tickedAt = console.size();
    });
    sim.setOutput(3, true);

    const qint64 bytes = floodBytes();
    const qsizetype before = console.size();
    const int inpreadsBefore = desk.count("inpread");
    // Halfway through, the user presses Odśwież as well, so that at least one reading crosses
    // the flood however fast the machine gets through it.
    bool pressed = false;
    connect(&console, &ConsoleBuffer::appended, this, [&] {
        if (!pressed && console.size() - before > bytes / 2) {
            pressed = true;
            QTimer::singleShot(0, &desk.window(), [&desk] { desk.press("odswiez"); });
        }
    });
    QSignalSpy finished(&sim, &SimController::floodFinished);
    QElapsedTimer clock;
    clock.start();
    sim.flood(bytes, 8192);
    QTRY_VERIFY_WITH_TIMEOUT(finished.size() == 1, 300000);
    QTRY_VERIFY_WITH_TIMEOUT(
        sim.line().pendingBytes() == 0 && console.size() == sim.line().written().size(), 30000);
    const double seconds = clock.elapsed() / 1000.0;

    const qsizetype received = console.size() - before;
    QVERIFY(received >= bytes);
    QVERIFY2(console.data() == sim.line().written(), "the console differs from the line");
    const int inpreads = desk.count("inpread") - inpreadsBefore;
    QVERIFY(pressed);
    QVERIFY2(tickedAt > before && tickedAt < before + bytes * 3 / 4,
             qPrintable(QStringLiteral("no reading recognised while the flood ran (OUT3 ticked "
                                       "at byte %1 of %2)")
                            .arg(tickedAt - before)
                            .arg(bytes)));

    qInfo("soak: %.1f MB received in %.1f s (%.1f MB/s), %d readings asked for meanwhile",
          received / 1048576.0, seconds, received / 1048576.0 / seconds, inpreads);
    qInfo("soak: peak memory VmHWM %s (console buffer %.1f MB, the simulator's record of the "
          "line %.1f MB), VmRSS now %s",
          statusLine("VmHWM").constData(), console.size() / 1048576.0,
          sim.line().written().size() / 1048576.0, statusLine("VmRSS").constData());
    QCOMPARE(desk.modal().unexpected(), 0);
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
