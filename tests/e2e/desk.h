// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "childbyname.h"
#include "panels/panelcontext.h"

#include "app/tformprogram.h"
#include "modalanswerer.h"
#include "simcontroller.h"

#include <QByteArrayList>
#include <QString>

#include <memory>

class QTabWidget;

// What a person has on the desk: the controller simulator on a real pseudo-terminal and the
// real main window (offscreen) with the simulator's device typed into its port box, plus the
// answerer of the window's dialogs. The simulator records every byte it hands to the line and
// every line it receives, so a test can hold the tool's console and commands against them.
class Desk
{
public:
    // Short names for the pages of PageControl.
    enum Page
    {
        ControlPanel = int(PageIndex::ControlPanel),
        Events = int(PageIndex::EventsConfig),
        General = int(PageIndex::Setting),
        Gsm = int(PageIndex::GsmConfiguration),
        Numbers = int(PageIndex::NumbersSettings),
        Console = int(PageIndex::Console)
    };

    // Still values and a fixed seed: a failure can be run again the same way.
    static SimOptions quietOptions();

    explicit Desk(const SimOptions &options = quietOptions());
    ~Desk();

    // Opens the simulator's line; false with the reason in error on failure.
    bool start(QString *error);

    SimController &sim() { return *m_sim; }
    TFormProgram &window() { return *m_window; }
    ModalAnswerer &modal() { return *m_modal; }

    // A control of the window by its name; the test ends when there is none.
    template <typename T> T *find(const char *name) const
    {
        return childByName<T>(m_window.get(), QLatin1String(name));
    }

    QByteArray console() const { return m_window->consoleBuffer().data(); }
    // Every line the simulator received, in order, empty ones included.
    const QByteArrayList &commands() const { return m_commands; }
    int count(const QByteArray &command) const { return int(m_commands.count(command)); }

    // A click on the tab of the page.
    void showPage(Page page);
    // A click into the console's command line, the line typed over what it holds, then Enter.
    void type(const QString &line);
    // A key pressed with the keyboard focus in the main window.
    void key(Qt::Key key);
    // A click on a push button by name.
    void press(const char *name);
    // A click on the mark of a check box or radio button by name.
    void mark(const char *name);
    // A click on an entry of a list by name.
    void clickEntry(const char *list, int row);
    // A click into a line or a memo by name, then the text typed over what it holds; a line
    // break is the Return key.
    void fill(const char *field, const QString &text);
    // A barrier for what was not sent: the simulator has received exactly `expected` so far.
    // A sentinel command goes out behind everything the window wrote, and everything before
    // it is compared once the simulator's answer to it is in the console. The controller must
    // be unlocked (a locked one would take the sentinel for a code).
    void expectCommands(const QByteArrayList &expected);
    // The text of StringGrid1's cell.
    QString cell(int column, int row) const;

    // The login a person goes through when the controller asks for it: a typed command finds
    // the port closed, the guard opens it, the controller answers with its code prompt and
    // the tool asks for the code. Returns with the controller unlocked and its greeting read.
    void logIn();
    // Unticks "Łącz ponownie automatycznie" in the menu, for tests whose controller hangs up
    // and that do not wait for the tool to connect again by itself: pseudo-terminal names are
    // reused at once, by the next desk or by a test running alongside, and the tool would
    // otherwise reconnect to whichever line got the old name.
    void noAutomaticReconnection();

private:
    std::unique_ptr<SimController> m_sim;
    std::unique_ptr<TFormProgram> m_window;
    std::unique_ptr<ModalAnswerer> m_modal;
    QByteArrayList m_commands;
};
