// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdio>

class ControllerSession;

// The run's progress, port by port. On a terminal one live line per port, redrawn in place
// at most ten times a second: the port, its step (k of N) and what it is doing. Into a pipe or
// a file, plain lines with a time stamp, one whenever a port's state changes.
class CliProgress : public QObject
{
    Q_OBJECT

public:
    CliProgress(const QList<ControllerSession *> &sessions, std::FILE *out, bool live,
                QObject *parent = nullptr);

    // Draws the live lines as they are now (the end of the run).
    void flush();

    static bool isTerminal(std::FILE *file);
    // A terminal with a row for every port: more ports than rows would scroll the block
    // away at every redraw, so they get plain lines instead.
    static bool canDrawLive(std::FILE *file, int ports);

private:
    void changed(int index);
    void draw();
    QString line(int index) const;

    QList<ControllerSession *> m_sessions;
    std::FILE *m_out;
    bool m_live;
    bool m_drawn = false;
    bool m_dirty = false;
    QTimer m_redraw;
    QList<QString> m_printed; // plain mode: the last state printed for each port
    int m_portWidth = 4;
};
