// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// Sends command lines one at a time: each goes out only when the controller has answered the
// one before it, so a controller that stops answering is left untouched past the last line it
// confirmed. A step is answered by a text line of the controller (some text, then a line end)
// that comes after it went out, or by the framed reply it asks for: the owner reports a
// settings dump or number list it has applied, since only its scanner knows one. A framed
// reply the step did not ask for (an input reading) and the modem's own lines ("+CREG: 1",
// "Call Ready") are not its answer. No answer within the timeout stops the
// run, and nothing more is sent.
//
// A locked controller takes whatever line comes first for a wrong code and asks for its code
// ("----") instead of answering. Its owner, which knows the prompt from its scanner, says so
// (loginAsked), sends the code, and says that too (codeSent): the run waits without a timeout
// in between, since a person may be typing the code, then takes the controller's answer to
// the code and sends the swallowed step again once the line has been quiet for the login's
// settle time. A second prompt in that time is the owner's to judge (a wrong code).
class CommandRun : public QObject
{
    Q_OBJECT

public:
    enum class Await
    {
        Answer,
        SettingsDump,
        NumberList,
    };

    struct Step
    {
        QByteArray command;
        Await await = Await::Answer;
    };

    // Sends one command line; false when it did not go out, with the reason in whyNot (left
    // empty when the user declined to connect).
    using Sender = std::function<bool(const QByteArray &command, QString *whyNot)>;

    CommandRun(Sender send, int timeoutMs, QObject *parent = nullptr);

    void start(const QList<Step> &steps);
    bool isRunning() const { return m_running; }
    // Steps the controller answered in the current or last run.
    int answered() const { return m_answered; }
    // What the controller said to each answered step: the text of its answer line, without
    // the line ends around it. Empty for a framed reply.
    const QList<QByteArray> &answers() const { return m_answers; }
    int stepCount() const { return int(m_steps.size()); }
    // The last run stopped because the user declined to connect.
    bool declined() const { return m_declined; }

    // What the window saw come in.
    void received(QByteArrayView chunk);
    void settingsDumpRead();
    void numberListRead();

    // The controller asked for its code instead of answering the step that is out.
    void loginAsked();
    // The code went out; the controller's answer to it is awaited.
    void codeSent();
    bool isLoggingIn() const { return m_login != Login::None; }
    // How long the line must stay quiet after the answer to the code before the swallowed step
    // goes out again: a wrong code is answered with a text and a new prompt, which may come in
    // pieces.
    void setLoginSettleMs(int ms) { m_settle.setInterval(ms); }
    // A second: a wrong code's new prompt comes with its answer, at the line's speed; a
    // login happens once a session, so the wait costs little.
    static constexpr int DefaultLoginSettleMs = 1000;

    // Stops the run where it is with text as the reason; nothing more is sent.
    void abort(const QString &text);

signals:
    // The controller answered step `step`; answer as answers() keeps it.
    void stepAnswered(int step, const QByteArray &answer);
    void finished();
    // The run stopped at a step; text says why, for the user.
    void failed(const QString &text);

private:
    void sendNext();
    void takeAnswer();
    void stop(const QString &text);
    void loginAnswered();

    enum class Login
    {
        None,
        Asked,    // the prompt is in; the code is not out yet
        CodeSent, // waiting for the controller's answer to the code
    };

    Sender m_send;
    QTimer m_timer;
    QList<Step> m_steps;
    int m_answered = 0;
    bool m_running = false;
    bool m_declined = false;
    bool m_waiting = false; // the current step is out and not yet answered
    QByteArray m_answer;    // received since the current step (or the code) went out
    bool m_answerBegun = false; // the framed reply the step waits for has started
    QList<QByteArray> m_answers;
    Login m_login = Login::None;
    QTimer m_settle;
};
