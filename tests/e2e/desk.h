#pragma once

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

    template <typename T> T *find(const char *name) const
    {
        return m_window->findChild<T *>(QLatin1String(name));
    }

    QByteArray console() const { return m_window->console().data(); }
    // Every line the simulator received, in order, empty ones included.
    const QByteArrayList &commands() const { return m_commands; }
    int count(const QByteArray &command) const { return int(m_commands.count(command)); }

    // Selects a tab page the way a click on its tab does.
    void showPage(Page page);
    // Types a line into the console's command line and presses Enter.
    void type(const QString &line);
    // Presses a push button by name.
    void press(const char *name);
    // The text of StringGrid1's cell.
    QString cell(int column, int row) const;

    // The login a person goes through when the controller asks for it: a typed command finds
    // the port closed, the guard opens it, the controller answers with its code prompt and
    // the tool asks for the code. Returns with the controller unlocked and its greeting read.
    void logIn();

private:
    std::unique_ptr<SimController> m_sim;
    std::unique_ptr<TFormProgram> m_window;
    std::unique_ptr<ModalAnswerer> m_modal;
    QByteArrayList m_commands;
};
