#pragma once

#include <QString>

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
    // ":N", empty until started.
    QString display() const { return m_display; }

private:
    void stop();

    pid_t m_pid = -1;
    QString m_display;
};
