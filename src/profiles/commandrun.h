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
// confirmed. A step is answered by a text line of the controller (some text, then a line end),
// or by the framed reply it asks for: the window reports a settings dump or number list it has
// applied, since only the window's scanner knows one. No answer within the timeout stops the
// run, and nothing more is sent.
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
    int stepCount() const { return int(m_steps.size()); }
    // The last run stopped because the user declined to connect.
    bool declined() const { return m_declined; }

    // What the window saw come in.
    void received(QByteArrayView chunk);
    void settingsDumpRead();
    void numberListRead();

signals:
    void finished();
    // The run stopped at a step; text says why, for the user.
    void failed(const QString &text);

private:
    void sendNext();
    void stepAnswered();
    void stop(const QString &text);

    Sender m_send;
    QTimer m_timer;
    QList<Step> m_steps;
    int m_answered = 0;
    bool m_running = false;
    bool m_declined = false;
    bool m_waiting = false; // the current step is out and not yet answered
    QByteArray m_answer;    // received since the current step went out
};
