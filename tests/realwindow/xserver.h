// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

#include <sys/types.h>

// A private X server (Xvfb) for one test run. It is started before the test's own
// QApplication connects to it, on a display number the server picks itself, and it is
// stopped when this object goes, or by the kernel when the test process dies in any other way.
class XServer
{
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    // Starts Xvfb with one 1280 x 1024 screen; its complaints go to logFile. False with the
    // reason in error when it cannot be started or does not come up in time.
    bool start(const QString &logFile, QString *error);
    // Starts it and makes it the display of everything this process and its children show:
    // DISPLAY, the xcb platform, a runtime folder where there is none. Call it before the
    // QApplication is made. False, with the reason printed for testName, where it cannot start.
    bool startAsDisplay(const QString &logFile, const char *testName);
    // ":N", empty until started.
    QString display() const { return m_display; }

private:
    void stop();

    pid_t m_pid = -1;
    std::unique_ptr<QTemporaryDir> m_runtime;
    QString m_display;
};
