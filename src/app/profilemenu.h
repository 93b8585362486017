// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "profiles/commandrun.h"
#include "profiles/profile.h"
#include "profiles/profilecomparison.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QMenuBar;
class TFormProgram;

// The "Profil" menu: save the connected controller's setup to a profile file, compare the
// controller with a profile, and apply a profile to it. Each starts by asking the controller
// for a fresh settings dump and number list, through the connection guard, and goes on when
// both have been read; applying shows every line in a preview first, sends them one at a time
// (CommandRun), reads both again and reports what matches now.
class ProfileMenu : public QObject
{
    Q_OBJECT

public:
    // How long the controller may take to answer one line before the run stops.
    static constexpr int AnswerTimeoutMs = 5000;

    ProfileMenu(TFormProgram *window, QMenuBar *bar);

    // What the window read: the run waits for these.
    void received(const QByteArray &chunk) { m_run.received(chunk); }
    void settingsDumpRead() { m_run.settingsDumpRead(); }
    void numberListRead() { m_run.numberListRead(); }
    // The controller asked for its code during a run; the code went out.
    void loginAsked() { m_run.loginAsked(); }
    void codeSent() { m_run.codeSent(); }
    // Stops the run in progress with text as the reason.
    void abort(const QString &text) { m_run.abort(text); }

    // A run holds the line: nothing but its own lines may go out.
    bool holdsLine() const { return m_run.isRunning(); }
    // The run is writing one of its lines now.
    bool isSending() const { return m_sending; }

private:
    void save();
    void compare();
    void apply();

    // Sends the steps, then the refresh of the settings and numbers, and runs then() when the
    // controller has answered them all.
    void run(QList<CommandRun::Step> steps, std::function<void()> then);
    void runFinished();
    void runFailed(const QString &text);
    void setBusy(bool busy);

    // Asks for a profile file and reads it; empty when the user cancelled. A file that is not
    // a usable profile ends the handler with its reason.
    std::optional<Profile> openProfile();
    void writeProfile();
    void showComparison(const Profile &profile);
    void preview(const Profile &profile);
    void report(const Profile &profile, const QList<QByteArray> &sent,
                const QList<ProfileDifference> &before);

    TFormProgram *m_window;
    CommandRun m_run;
    std::function<void()> m_then;
    QList<QAction *> m_actions;
    int m_lineCount = 0; // profile lines of the run in progress, before the refresh
    bool m_sending = false;
};
