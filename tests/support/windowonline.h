// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/tformprogram.h"
#include "childbyname.h"
#include "modalanswerer.h"
#include "pseudoterminal.h"

#include <QByteArray>

// The real main window with a pseudo-terminal typed into its port box, the test playing the
// controller's end: every byte the window writes is collected in line(). For window tests that
// check bytes on the wire without a simulator.
class WindowOnLine : public QObject
{
public:
    WindowOnLine();
    ~WindowOnLine() override;

    // Opens the line, shows the window until it is active and types the line's device into
    // the port box as a person does; false when any of it fails.
    bool start();

    TFormProgram &window() { return *m_window; }
    PseudoTerminal &pty() { return m_pty; }
    ModalAnswerer &modal() { return *m_modal; }
    QByteArray &line() { return m_line; }

    // A control of the window by its name; the test ends when there is none.
    template <typename T = QWidget> T *child(const char *name) const
    {
        return childByName<T>(m_window.get(), QLatin1String(name));
    }

    // Everything the window wrote so far is `expected`: a line written after it arrives right
    // behind it, so nothing else came before. Opens the port for the sentinel if need be.
    void expectOnTheLine(const QByteArray &expected);

private:
    PseudoTerminal m_pty;
    std::unique_ptr<TFormProgram> m_window;
    std::unique_ptr<ModalAnswerer> m_modal;
    QByteArray m_line;
};
