// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "xdesk.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

namespace {

// Upper limit on how long one xdotool call may block its caller.
constexpr int ToolTimeoutMs = 10000;

// Far corner of the 1280 x 1024 screen, outside every window the program opens.
const QPoint Away(1279, 1023);

QString number(qint64 value)
{
    return QString::number(value);
}

} // namespace

// Runs xdotool and waits for it to end. Success means that it exited normally with code 0. A
// failure leaves its text in m_lastError, which a later success does not clear.
bool XDesk::run(const QStringList &arguments, QByteArray *output)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    const bool finished = tool.waitForFinished(ToolTimeoutMs);
    const QByteArray out = tool.readAllStandardOutput();
    // Handed over before the exit check, so a caller gets what was printed even when the result is
    // false.
    if (output)
        *output = out;
    if (finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0)
        return true;
    m_lastError = QStringLiteral("xdotool %1: %2 %3")
                      .arg(arguments.join(QLatin1Char(' ')), tool.errorString(),
                           QString::fromLocal8Bit(out + tool.readAllStandardError()).trimmed());
    // Killed only after the message is built, so that errorString() still tells of the timeout.
    if (!finished)
        tool.kill();
    return false;
}

// The point is relative to the window. One xdotool call moves, presses the left button and parks
// the pointer in screen coordinates, so no hover highlight lingers in a later grab.
bool XDesk::click(WId window, QPoint at)
{
    return run({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                number(window), number(at.x()), number(at.y()), QStringLiteral("click"),
                QStringLiteral("1"), QStringLiteral("mousemove"), number(Away.x()),
                number(Away.y())});
}

// No window is named, so the keys go to whichever holds the focus; call focus() first.
bool XDesk::key(const QString &keys)
{
    return run({QStringLiteral("key"), keys});
}

bool XDesk::type(const QString &text)
{
    // The "--" ends the options, so text starting with a dash is typed too.
    return run({QStringLiteral("type"), QStringLiteral("--"), text});
}

bool XDesk::focus(WId window)
{
    return run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), number(window)});
}

QList<WId> XDesk::visibleWindows(qint64 pid)
{
    QByteArray output;
    // xdotool reports no match as a failure; that is an empty list here.
    run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
         number(pid)},
        &output);
    QList<WId> windows;
    for (const QByteArray &line : output.split('\n'))
        if (!line.trimmed().isEmpty())
            windows.append(WId(line.trimmed().toULongLong()));
    return windows;
}

WId XDesk::focusedWindow()
{
    QByteArray output;
    // With -f the focused window itself is reported, even if it is not a top-level one.
    if (!run({QStringLiteral("getwindowfocus"), QStringLiteral("-f")}, &output))
        return 0;
    return WId(output.trimmed().toULongLong());
}

QString XDesk::windowName(WId window)
{
    QByteArray output;
    if (!run({QStringLiteral("getwindowname"), number(window)}, &output))
        return QString();
    // Only the line end xdotool adds is cut; spaces in the title stay.
    if (output.endsWith('\n'))
        output.chop(1);
    return QString::fromUtf8(output);
}

QRect XDesk::geometry(WId window)
{
    QByteArray output;
    if (!run({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), number(window)},
             &output))
        return QRect();
    QRect rect;
    // "WIDTH=1280" splits into the name "WIDTH" and the value 1280. Names not listed below are
    // skipped, as is the empty last line.
    for (const QByteArray &line : output.split('\n')) {
        const int equals = line.indexOf('=');
        const QByteArray name = line.left(equals);
        const int value = line.mid(equals + 1).toInt();
        if (name == "X")
            rect.moveLeft(value);
        else if (name == "Y")
            rect.moveTop(value);
        else if (name == "WIDTH")
            rect.setWidth(value);
        else if (name == "HEIGHT")
            rect.setHeight(value);
    }
    return rect;
}

QImage XDesk::grab(WId window, const QRect &part)
{
    // A null part means the whole window: grabWindow() takes a width and height of -1 as
    // everything to the right and bottom edges.
    const QRect area = part.isNull() ? QRect(0, 0, -1, -1) : part;
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(window, area.x(), area.y(),
                                                                      area.width(), area.height());
    // One fixed format, as images of different formats do not compare equal.
    return shot.toImage().convertToFormat(QImage::Format_RGB32);
}
