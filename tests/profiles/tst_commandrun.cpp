// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "eventbarrier.h"
#include "profiles/commandrun.h"

#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(CommandRun::Await)

// The run that sends a profile's lines: one line out per answer, never more, and a stop that
// leaves nothing else sent.
class TestCommandRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void eachLineWaitsForTheAnswerBefore();
    void answerIsTextThenLineEnd_data();
    void answerIsTextThenLineEnd();
    void framedRepliesAnswerOnlyTheirOwnStep();
    void silenceStopsTheRun();
    void declinedConnectionStopsTheRun();
    void failedWriteStopsWithItsReason();
    void stepSwallowedByTheLoginGoesOutAgain();
    void noTimeoutWhileTheCodeIsAsked();
    void answerToTheCodeMayComeInPieces();
    void answersAreKeptPerStep();

private:
    // Waits for the calls queued so far, so a line that would go out has gone.
    static void settle() { QVERIFY(EventBarrier::queuedCallsRan()); }

    QList<QByteArray> m_sent;
    bool m_connected = true;
    QString m_writeError;
    // Short, so that the timeouts the tests wait for come soon.
    static constexpr int TimeoutMs = 200;
    std::unique_ptr<CommandRun> m_run;
};

void TestCommandRun::init()
{
    m_sent.clear();
    m_connected = true;
    m_writeError.clear();
    m_run = std::make_unique<CommandRun>(
        [this](const QByteArray &command, QString *whyNot) {
            if (!m_connected)
                return false;
            if (!m_writeError.isEmpty()) {
                *whyNot = m_writeError;
                return false;
            }
            m_sent.append(command);
            return true;
        },
        TimeoutMs);
}

void TestCommandRun::cleanup()
{
    m_run.reset();
}

void TestCommandRun::eachLineWaitsForTheAnswerBefore()
{
    QSignalSpy finished(m_run.get(), &CommandRun::finished);
    m_run->start({{"name=A"}, {"vinhis=40"}, {"setread", CommandRun::Await::SettingsDump}});
    QCOMPARE(m_sent, QList<QByteArray>({"name=A"}));

    m_run->received("OK\r\n");
    QTRY_COMPARE(m_sent, QList<QByteArray>({"name=A", "vinhis=40"}));
    m_run->received("Bledny parametr\r\n"); // any answer moves on: the report shows the rest
    QTRY_COMPARE(m_sent.size(), 3);
    QCOMPARE(finished.count(), 0);
    m_run->settingsDumpRead();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(m_run->answered(), 3);
    QVERIFY(!m_run->isRunning());
}

void TestCommandRun::answerIsTextThenLineEnd_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<bool>("answered");

    QTest::newRow("whole line") << QByteArrayList{"OK\r\n"} << true;
    QTest::newRow("line in pieces") << QByteArrayList{"O", "K", "\r\n"} << true;
    QTest::newRow("CR-only line end") << QByteArrayList{"OK\r"} << true;
    QTest::newRow("text without line end yet") << QByteArrayList{"OK"} << false;
    QTest::newRow("login prompt") << QByteArrayList{"Podaj kod autoryzacji:----"} << false;
    QTest::newRow("LF left over from the answer before") << QByteArrayList{"\n"} << false;
    QTest::newRow("blank line") << QByteArrayList{"\r\n", " \r\n"} << false;
    // What the controller sends on its own is not the answer.
    QTest::newRow("modem registration line") << QByteArrayList{"+CREG: 1\r\n"} << false;
    QTest::newRow("modem start-up line, CR only") << QByteArrayList{"Call Ready\r"} << false;
    QTest::newRow("modem line, then the answer") << QByteArrayList{"+CSQ: 17,0\r\n", "OK\r\n"}
                                                 << true;
    QTest::newRow("input reading asked for elsewhere")
        << QByteArrayList{"!1\x1e" "2\x1e" "3@@@@\r\n"} << false;
    QTest::newRow("input reading in pieces") << QByteArrayList{"!1\x1e", "2@@", "@@\r\n"} << false;
    QTest::newRow("number list sent on its own") << QByteArrayList{"^+48600\x1e&&&&\r\n\r\n"}
                                                 << false;
    QTest::newRow("reading whose line end comes in the next read")
        << QByteArrayList{"!1.0\x1e" "2.0@@@@\r", "\n"} << false;
    QTest::newRow("reading whose line end comes later, then the answer")
        << QByteArrayList{"!1.0\x1e" "2.0@@@@\r", "\n", "OK\r\n"} << true;
    QTest::newRow("answer, then a reading in the same chunk")
        << QByteArrayList{"OK\r\n!1\x1e" "2@@@@\r\n"} << true;
}

void TestCommandRun::answerIsTextThenLineEnd()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(bool, answered);

    m_run->start({{"name=A"}, {"name=B"}});
    for (const QByteArray &chunk : chunks)
        m_run->received(chunk);
    settle();
    QCOMPARE(m_sent.size(), answered ? 2 : 1);
}

void TestCommandRun::framedRepliesAnswerOnlyTheirOwnStep()
{
    QSignalSpy finished(m_run.get(), &CommandRun::finished);
    m_run->start({{"setread", CommandRun::Await::SettingsDump},
                  {"numread=1", CommandRun::Await::NumberList}});
    m_run->received("OK\r\n");
    m_run->numberListRead();
    settle();
    QCOMPARE(m_sent.size(), 1);
    m_run->settingsDumpRead();
    QTRY_COMPARE(m_sent.size(), 2);
    m_run->settingsDumpRead();
    settle();
    QCOMPARE(finished.count(), 0);
    m_run->numberListRead();
    QTRY_COMPARE(finished.count(), 1);
}

void TestCommandRun::silenceStopsTheRun()
{
    QSignalSpy failed(m_run.get(), &CommandRun::failed);
    m_run->start({{"name=A"}, {"name=B\r\nC"}, {"vinhis=1"}});
    m_run->received("OK\r\n");
    QTRY_COMPARE(m_sent.size(), 2);
    QVERIFY(failed.wait());
    const QString text = failed.first().first().toString();
    QVERIFY2(text.contains("name=B\\r\\nC"), qPrintable(text));
    QCOMPARE(m_run->answered(), 1);
    QVERIFY(!m_run->isRunning());
    // A late answer sends nothing more.
    m_run->received("OK\r\n");
    settle();
    QCOMPARE(m_sent.size(), 2);
}

void TestCommandRun::declinedConnectionStopsTheRun()
{
    QSignalSpy failed(m_run.get(), &CommandRun::failed);
    m_run->start({{"name=A"}, {"name=B"}});
    m_connected = false;
    m_run->received("OK\r\n");
    QTRY_COMPARE(failed.count(), 1);
    QVERIFY(failed.first().first().toString().contains("nie połączono"));
    QVERIFY(m_run->declined());
    QCOMPARE(m_sent, QList<QByteArray>({"name=A"}));
}

void TestCommandRun::failedWriteStopsWithItsReason()
{
    QSignalSpy failed(m_run.get(), &CommandRun::failed);
    m_writeError = QStringLiteral("Urządzenie odłączone.");
    m_run->start({{"name=A"}});
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toString(), m_writeError);
    QVERIFY(!m_run->declined());
    QVERIFY(m_sent.isEmpty());
}

void TestCommandRun::stepSwallowedByTheLoginGoesOutAgain()
{
    QSignalSpy finished(m_run.get(), &CommandRun::finished);
    m_run->start({{"name=A"}, {"name=B"}});
    // The locked controller took "name=A" for a code and asks for the real one.
    m_run->received("Podaj kod autoryzacji:----");
    m_run->loginAsked();
    m_run->codeSent();
    m_run->received("Zalogowano\r\n");
    QTRY_COMPARE(m_sent, QList<QByteArray>({"name=A", "name=A"}));
    QCOMPARE(m_run->answered(), 0);
    m_run->received("OK\r\n");
    QTRY_COMPARE(m_sent, QList<QByteArray>({"name=A", "name=A", "name=B"}));
    m_run->received("OK\r\n");
    QTRY_COMPARE(finished.count(), 1);
}

void TestCommandRun::noTimeoutWhileTheCodeIsAsked()
{
    QSignalSpy failed(m_run.get(), &CommandRun::failed);
    m_run->start({{"name=A"}});
    m_run->loginAsked();
    // A person types the code for longer than the run's timeout: a timeout would have fired.
    QVERIFY(EventBarrier::timersDueWithin(2 * TimeoutMs));
    QCOMPARE(failed.count(), 0);
    // Once the code is out, the controller must answer it in time.
    m_run->codeSent();
    QVERIFY(failed.wait());
    QVERIFY2(failed.first().first().toString().contains("na kod"),
             qPrintable(failed.first().first().toString()));
    QCOMPARE(m_sent, QList<QByteArray>({"name=A"}));
}

void TestCommandRun::answerToTheCodeMayComeInPieces()
{
    constexpr int SettleMs = 100;
    m_run->setLoginSettleMs(SettleMs);
    m_run->start({{"name=A"}});
    m_run->loginAsked();
    m_run->codeSent();
    // A wrong code: the answer line, then the new prompt in pieces. The owner, which sees the
    // prompt, stops the run before the line has been quiet for the settle time.
    m_run->received("Bledny kod\r\n");
    m_run->received("--");
    // No line end after the piece: the settle time has not begun, or its timer would have fired.
    QVERIFY(EventBarrier::timersDueWithin(SettleMs * 3 / 2));
    QCOMPARE(m_sent.size(), 1);
    m_run->received("--");
    m_run->abort(QStringLiteral("logowanie nieudane"));
    QVERIFY(EventBarrier::timersDueWithin(SettleMs * 3 / 2));
    QCOMPARE(m_sent, QList<QByteArray>({"name=A"}));
    QVERIFY(!m_run->isRunning());
}

void TestCommandRun::answersAreKeptPerStep()
{
    QSignalSpy answered(m_run.get(), &CommandRun::stepAnswered);
    m_run->start({{"name=A"}, {"setread", CommandRun::Await::SettingsDump}, {"name=B"}});
    m_run->received("\r\nOK");
    m_run->received("\r\n");
    QTRY_COMPARE(m_sent.size(), 2);
    m_run->settingsDumpRead();
    QTRY_COMPARE(m_sent.size(), 3);
    m_run->received("Bledny parametr\r\n");
    QTRY_COMPARE(answered.count(), 3);
    QCOMPARE(m_run->answers(), QList<QByteArray>({"OK", "", "Bledny parametr"}));
    QCOMPARE(answered.at(2).at(0).toInt(), 2);
}

QTEST_GUILESS_MAIN(TestCommandRun)
#include "tst_commandrun.moc"
