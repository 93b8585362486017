// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commandrun.h"

#include "secrets.h"
#include "shownbytes.h"

#include "replies/replyscanner.h"

CommandRun::CommandRun(Sender send, int timeoutMs, QObject *parent)
    : QObject(parent), m_send(std::move(send))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(timeoutMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_login == Login::CodeSent) {
            stop(QStringLiteral(
                     "Urządzenie nie odpowiedziało w ciągu %1 s na kod. Przerwano: następnych "
                     "poleceń nie wysłano.")
                     .arg(m_timer.interval() / 1000.0));
            return;
        }
        const QString command =
            ShownBytes::text(Secrets::shownCommand(m_steps.at(m_answered).command));
        if (m_answerBegun) {
            // The reply came, but the scanner never saw it end: text followed it in the same
            // read, or it was cut short.
            stop(QStringLiteral(
                     "Urządzenie zaczęło odpowiadać na polecenie „%1”, ale w ciągu %2 s nie "
                     "rozpoznano końca odpowiedzi (za nią przyszedł inny tekst albo została "
                     "urwana). Przerwano: następnych poleceń nie wysłano.")
                     .arg(command)
                     .arg(m_timer.interval() / 1000.0));
            return;
        }
        stop(QStringLiteral(
                 "Urządzenie nie odpowiedziało w ciągu %1 s na polecenie „%2”. Przerwano: "
                 "następnych poleceń nie wysłano.")
                 .arg(m_timer.interval() / 1000.0)
                 .arg(command));
    });
    m_settle.setSingleShot(true);
    m_settle.setInterval(DefaultLoginSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &CommandRun::loginAnswered);
}

void CommandRun::start(const QList<Step> &steps)
{
    m_steps = steps;
    m_answered = 0;
    m_answers.clear();
    m_login = Login::None;
    m_settle.stop();
    m_declined = false;
    m_running = true;
    m_waiting = false;
    sendNext();
}

void CommandRun::sendNext()
{
    if (!m_running)
        return;
    if (m_answered == m_steps.size()) {
        m_running = false;
        emit finished();
        return;
    }
    m_answer.clear();
    m_answerBegun = false;
    QString whyNot;
    if (!m_send(m_steps.at(m_answered).command, &whyNot)) {
        m_declined = whyNot.isEmpty();
        stop(whyNot.isEmpty() ? QStringLiteral("Przerwano: nie połączono z urządzeniem.") : whyNot);
        return;
    }
    m_waiting = true;
    m_timer.start();
}

namespace {

// Some text, then a line end: a line end that arrives on its own belongs to the answer before.
bool isAnswerLine(const QByteArray &answer)
{
    return !QByteArrayView(answer).trimmed().isEmpty() &&
           (answer.endsWith('\n') || answer.endsWith('\r'));
}

// What the controller's GSM modem prints on its own, at any moment: result codes of the
// 3GPP form "+CREG: 1" and its start-up and call texts. None of the lines a run sends is
// answered that way.
bool isUnsolicited(QByteArrayView line)
{
    line = line.trimmed();
    if (line.startsWith('+') && line.contains(':'))
        return true;
    for (const char *text : {"RING", "Call Ready", "SMS Ready", "RDY", "NO CARRIER",
                             "NORMAL POWER DOWN"}) {
        if (line == text)
            return true;
    }
    return false;
}

// Takes out of the text received for a step what cannot be its answer: framed replies (an
// input reading asked for by someone else, a dump or a number list the controller sent on its
// own) and the modem's own lines before it.
void dropOthers(QByteArray &answer)
{
    using namespace ReplyScanner;
    for (const Frame &frame : {InputReadingFrame, SettingsDumpFrame, NumberListFrame}) {
        // A frame whose end markers are in, whether its trailing line end has come yet or
        // not: a reading's CR LF may arrive in the next read.
        const qsizetype start = answer.lastIndexOf(frame.startMarker);
        const QByteArray ending(4, frame.endMarker);
        if (start >= 0 && answer.indexOf(ending, start + 1) >= 0)
            answer.truncate(start);
        else if (start < 0 && answer.contains(ending) && endsWithFrame(answer, frame))
            answer.clear();
    }
    for (;;) {
        qsizetype end = 0;
        while (end < answer.size() && answer[end] != '\n' && answer[end] != '\r')
            ++end;
        if (end == answer.size())
            return; // no whole line yet
        const QByteArrayView line = QByteArrayView(answer).first(end);
        if (!line.trimmed().isEmpty() && !isUnsolicited(line))
            return;
        if (line.trimmed().isEmpty() && end == 0 && answer.size() == 1)
            return; // a lone line end: left for isAnswerLine to ignore
        answer.remove(0, end + 1);
    }
}

} // namespace

void CommandRun::received(QByteArrayView chunk)
{
    if (m_login == Login::CodeSent) {
        m_answer += chunk;
        // Every byte that comes restarts the wait: the answer to a wrong code goes on with a
        // new prompt, which the owner reports before the line falls quiet.
        if (isAnswerLine(m_answer)) {
            m_timer.stop(); // the controller has answered the code
            m_settle.start();
        } else {
            m_settle.stop();
            m_timer.start(); // still talking: the answer is on its way
        }
        return;
    }
    if (!m_waiting)
        return;
    if (m_steps.at(m_answered).await != Await::Answer) {
        // A dump or a list that has begun and still comes in slowly is an answer on its way;
        // other talk does not keep the step waiting.
        const char start = m_steps.at(m_answered).await == Await::SettingsDump
                               ? ReplyScanner::SettingsDumpFrame.startMarker
                               : ReplyScanner::NumberListFrame.startMarker;
        if (!m_answerBegun && chunk.contains(start))
            m_answerBegun = true;
        if (m_answerBegun)
            m_timer.start();
        return;
    }
    m_answer += chunk;
    dropOthers(m_answer);
    if (isAnswerLine(m_answer))
        takeAnswer();
}

void CommandRun::loginAsked()
{
    if (!m_running)
        return;
    m_timer.stop();
    m_settle.stop();
    m_waiting = false;
    m_answer.clear();
    m_login = Login::Asked;
}

void CommandRun::codeSent()
{
    if (!m_running || m_login == Login::None)
        return;
    m_login = Login::CodeSent;
    m_answer.clear();
    m_timer.start();
}

void CommandRun::loginAnswered()
{
    if (!m_running || m_login != Login::CodeSent)
        return;
    m_timer.stop();
    m_login = Login::None;
    // The step the locked controller took for a code goes out again.
    sendNext();
}

void CommandRun::abort(const QString &text)
{
    if (m_running)
        stop(text);
}

void CommandRun::settingsDumpRead()
{
    if (m_waiting && m_steps.at(m_answered).await == Await::SettingsDump)
        takeAnswer();
}

void CommandRun::numberListRead()
{
    if (m_waiting && m_steps.at(m_answered).await == Await::NumberList)
        takeAnswer();
}

void CommandRun::takeAnswer()
{
    m_timer.stop();
    m_waiting = false;
    m_answers.append(m_steps.at(m_answered).await == Await::Answer
                         ? QByteArrayView(m_answer).trimmed().toByteArray()
                         : QByteArray());
    ++m_answered;
    emit stepAnswered(m_answered - 1, m_answers.last());
    // The next line goes out from an event of its own, after the window has finished with
    // what it received.
    QMetaObject::invokeMethod(this, &CommandRun::sendNext, Qt::QueuedConnection);
}

void CommandRun::stop(const QString &text)
{
    m_timer.stop();
    m_settle.stop();
    m_login = Login::None;
    m_running = false;
    m_waiting = false;
    emit failed(text);
}
