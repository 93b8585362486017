// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cliprogress.h"

#include "controllersession.h"

#include <QDateTime>

#include <sys/ioctl.h>
#include <unistd.h>

// Turns the sessions' progressed signals into output in one of two ways, chosen once by m_live.
// Plain mode prints a stamped line as soon as a session's text differs from the last one printed
// for it. Live mode only marks the block dirty and lets draw() repaint it, paced by a 100 ms timer
// that stops itself after a tick with nothing new. flush() belongs at the end of a run, so that a
// change still waiting for the timer is shown.
CliProgress::CliProgress(const QList<ControllerSession *> &sessions, std::FILE *out, bool live,
                         QObject *parent)
    : QObject(parent), m_sessions(sessions), m_out(out), m_live(live)
{
    m_printed.resize(sessions.size());
    for (const ControllerSession *session : sessions)
        m_portWidth = std::max(m_portWidth, int(session->port().size()));
    for (int i = 0; i < sessions.size(); ++i)
        connect(sessions[i], &ControllerSession::progressed, this, [this, i] { changed(i); });
    m_redraw.setInterval(100);
    connect(&m_redraw, &QTimer::timeout, this, [this] {
        if (m_dirty)
            draw();
        else
            m_redraw.stop();
    });
}

bool CliProgress::isTerminal(std::FILE *file)
{
    return ::isatty(fileno(file)) == 1;
}

bool CliProgress::canDrawLive(std::FILE *file, int ports)
{
    if (!isTerminal(file))
        return false;
    // An unknown size, from a failed call or a row count of 0, does not rule out live lines. The
    // block ends with a line break that takes one more row, so 24 rows hold 23 ports but not 24.
    winsize size{};
    return ::ioctl(fileno(file), TIOCGWINSZ, &size) != 0 || size.ws_row == 0 ||
           ports < size.ws_row;
}

QString CliProgress::line(int index) const
{
    const ControllerSession *session = m_sessions[index];
    QString state = session->state();
    // A state over several lines would break the rule of one row per port, which draw() counts on
    // when it moves the cursor up.
    state.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString step = QStringLiteral("[%1/%2]").arg(session->step()).arg(session->stepCount());
    return QStringLiteral("%1  %2  %3")
        .arg(session->port().leftJustified(m_portWidth, QLatin1Char(' ')),
             step.leftJustified(7, QLatin1Char(' ')), state);
}

void CliProgress::changed(int index)
{
    if (!m_live) {
        const QString text = line(index);
        if (text == m_printed[index])
            return;
        m_printed[index] = text;
        std::fprintf(m_out, "%s %s\n",
                     qPrintable(QDateTime::currentDateTime().toString(
                         QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))),
                     text.toUtf8().constData());
        std::fflush(m_out);
        return;
    }
    m_dirty = true;
    // The first change draws at once; the following ones wait for the next redraw.
    if (!m_redraw.isActive()) {
        draw();
        m_redraw.start();
    }
}

void CliProgress::draw()
{
    m_dirty = false;
    int columns = 100;
    winsize size{};
    if (::ioctl(fileno(m_out), TIOCGWINSZ, &size) == 0 && size.ws_col > 10)
        columns = size.ws_col;
    QByteArray text;
    if (m_drawn)
        text += "\x1b[" + QByteArray::number(m_sessions.size()) + "A";
    for (int i = 0; i < m_sessions.size(); ++i) {
        // With 80 columns, a text of 80 characters or more is cut to 78 and an ellipsis, 79 in
        // all.
        QString shown = line(i);
        // A line wider than the terminal would wrap and spoil the redraw.
        if (shown.size() >= columns)
            shown = shown.left(columns - 2) + QChar(0x2026);
        text += "\r\x1b[2K" + shown.toUtf8() + "\n";
    }
    std::fwrite(text.constData(), 1, size_t(text.size()), m_out);
    std::fflush(m_out);
    m_drawn = true;
}

void CliProgress::flush()
{
    // Without the second test a run that never drew would leave no lines at all.
    if (m_live && (m_dirty || !m_drawn))
        draw();
    m_redraw.stop();
}
