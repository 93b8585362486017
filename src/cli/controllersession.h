// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "link/seriallink.h"
#include "profiles/commandrun.h"
#include "profiles/profile.h"
#include "profiles/profilecomparison.h"
#include "replies/settings.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// One controller of a run of quellnode-cli, on its own port: it opens the port, logs in when
// the controller asks for its code, reads the settings and the number list, and then reads,
// saves, compares or applies a profile exactly as the window's "Profil" menu does (the same
// comparison and command lines, one line at a time through CommandRun). Every session of a
// run shares the one event loop and waits for nobody else: a silent, locked or vanished
// controller holds up only its own port.
class ControllerSession : public QObject
{
    Q_OBJECT

public:
    enum class Task
    {
        Read,
        Save,
        Compare,
        Apply,
    };

    struct Job
    {
        Task task = Task::Read;
        std::optional<Profile> profile; // compare, apply
        bool dryRun = false;            // apply: read and plan, send none of the lines
        std::optional<QByteArray> code; // sent when the controller asks for it
        QString outPath;                // save
        int answerTimeoutMs = 5000;
        int loginSettleMs = CommandRun::DefaultLoginSettleMs;
    };

    enum class Result
    {
        Running,
        Read,    // read: settings and numbers are in
        Saved,   // save: the profile file is written
        Matched, // compare, apply: the controller holds every value of the profile
        Differs, // compare, apply: some values still differ (or would be sent, in a dry run)
        Failed,
    };

    enum class Failure
    {
        None,
        OpenFailed,
        NoCode,
        LoginFailed,
        NoAnswer,
        DeviceLost,
        WriteFailed,
        BadReply,
        SaveFailed,
        Refused, // the profile cannot be applied to this controller
        Interrupted,
    };

    // A line that went out, with what the controller answered.
    struct Exchange
    {
        QByteArray line;              // without its line end; the code is kept as a mask
        bool login = false;           // the authorization code
        std::optional<QByteArray> answer; // none: no answer came
    };

    ControllerSession(const QString &port, Job job, QObject *parent = nullptr);

    void start();
    // Ctrl+C: stops after the line being written, closes the port, and fails as interrupted.
    void interrupt();

    QString port() const { return m_port; }
    QString devicePath() const { return m_devicePath; }
    Result result() const { return m_result; }
    bool isFinished() const { return m_result != Result::Running; }
    Failure failure() const { return m_failure; }
    // Why it failed, or what it did, for the user.
    QString why() const { return m_why; }
    // What it is doing now, for the progress line.
    QString state() const { return m_state; }
    int step() const;
    int stepCount() const;

    bool haveSettings() const { return m_haveSettings; }
    const Settings &settings() const { return m_settings; }
    bool haveNumbers() const { return m_haveNumbers; }
    const QList<QByteArray> &numbers() const { return m_numbers; }
    const QList<Exchange> &exchanges() const { return m_exchanges; }
    // compare, apply: what differed when first read, the lines that bring the controller to
    // the profile, and what still differs at the end (read back after an apply; empty when
    // the run did not get that far).
    const QList<ProfileDifference> &before() const { return m_before; }
    const QList<QByteArray> &planned() const { return m_planned; }
    const QList<ProfileDifference> &after() const { return m_after; }

    static QString failureKey(Failure failure);

signals:
    void progressed();
    void finished();

private:
    enum class Phase
    {
        Reading,
        Applying,
    };

    bool send(const QByteArray &command, QString *whyNot);
    void onReceived(const QByteArray &chunk);
    void onLoginPrompt();
    void onStepAnswered(int step, const QByteArray &answer);
    void onRunFinished();
    void onRunFailed(const QString &text);
    void readDone();
    void runSteps(QList<CommandRun::Step> steps, Phase phase);
    void fail(Failure failure, const QString &text);
    void finish(Result result, const QString &why);
    void setState(const QString &state);

    QString m_port;
    QString m_devicePath;
    Job m_job;
    SerialLink m_link;
    CommandRun m_run;
    Phase m_phase = Phase::Reading;
    QByteArray m_received; // since the last line went out: the scanner reads its end
    bool m_codeSent = false;
    Settings m_settings;
    bool m_haveSettings = false;
    QList<QByteArray> m_numbers;
    bool m_haveNumbers = false;
    QList<Exchange> m_exchanges;
    QList<CommandRun::Step> m_steps;
    QList<ProfileDifference> m_before;
    QList<QByteArray> m_planned;
    QList<ProfileDifference> m_after;
    Result m_result = Result::Running;
    Failure m_failure = Failure::None;
    QString m_why;
    QString m_state;
};
