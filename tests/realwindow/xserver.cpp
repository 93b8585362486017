// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "xserver.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// Limits each wait for output from Xvfb, not the whole start: every poll begins a fresh ten
// seconds.
constexpr int StartTimeoutMs = 10000;
constexpr int StopTimeoutMs = 3000;

// Reads errno, so it has to run before any other call that could change it; start() therefore
// builds its message before closing the pipe.
QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(strerror(errno)));
}

// Waits for the child to end, up to timeoutMs; true once it has been reaped.
bool reap(pid_t pid, int timeoutMs)
{
    for (int waited = 0;; waited += 10) {
        const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
        // ECHILD means there is no such child left to wait for, which counts as ended too.
        if (done == pid || (done < 0 && errno == ECHILD))
            return true;
        // Checked after waitpid, so even a timeout of 0 looks at the child once.
        if (waited >= timeoutMs)
            return false;
        const timespec tick{0, 10 * 1000 * 1000};
        ::nanosleep(&tick, nullptr);
    }
}

} // namespace

XServer::~XServer()
{
    stop();
}

bool XServer::start(const QString &logFile, QString *error)
{
    // Xvfb writes its display number to this pipe once it accepts connections.
    int ready[2];
    // Close-on-exec keeps both ends out of programs this process launches. The child lifts the
    // flag for the write end alone, because Xvfb has to inherit that one.
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        *error = systemError("pipe");
        return false;
    }
    // The strings the child needs are made before the fork, so that the child allocates no memory
    // between fork and exec.
    const QByteArray log = QFile::encodeName(logFile);
    const QByteArray fd = QByteArray::number(ready[1]);
    const pid_t parent = ::getpid();

    m_pid = ::fork();
    if (m_pid < 0) {
        *error = systemError("fork");
        ::close(ready[0]);
        ::close(ready[1]);
        return false;
    }
    if (m_pid == 0) {
        // Whatever ends the test (a crash, a timeout's kill) ends the server too.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The death signal covers only a parent that dies after the prctl call. A changed parent
        // id shows that it died before, and then nothing would ever stop the server.
        if (::getppid() != parent)
            ::_exit(127);
        ::fcntl(ready[1], F_SETFD, 0);
        const int out = ::open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Without a log file the server still runs, writing to the output it inherited.
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1280x1024x24",
                 "-nolisten", "tcp", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);

    QByteArray number;
    pollfd wait{ready[0], POLLIN, 0};
    // The number can arrive in pieces, and only the newline proves it complete: a bare "1" might
    // be the start of "12".
    while (!number.endsWith('\n')) {
        const int polled = ::poll(&wait, 1, StartTimeoutMs);
        if (polled < 0 && errno == EINTR)
            continue;
        char buffer[16];
        // A timeout is turned into 0, the same as end of file, so both leave the loop. End of file
        // comes at once when exec fails, since the parent has already closed its own write end.
        const ssize_t got = polled > 0 ? ::read(ready[0], buffer, sizeof buffer) : 0;
        if (got <= 0)
            break;
        number.append(buffer, got);
    }
    ::close(ready[0]);
    if (!number.endsWith('\n')) {
        *error = QStringLiteral("Xvfb did not start within %1 s (is the package xvfb installed? "
                                "its output is in %2)")
                     .arg(StartTimeoutMs / 1000)
                     .arg(logFile);
        // The child may still be running without having reported, so it is ended and reaped here.
        stop();
        return false;
    }
    // "99\n" becomes ":99".
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    return true;
}

void XServer::stop()
{
    // Makes a repeated call harmless, and keeps kill() from getting -1, which would signal every
    // process it may.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    if (!reap(m_pid, StopTimeoutMs)) {
        ::kill(m_pid, SIGKILL);
        // A killed child stays a zombie until it is waited for.
        reap(m_pid, StopTimeoutMs);
    }
    m_pid = -1;
    m_display.clear();
}

bool XServer::startAsDisplay(const QString &logFile, const char *testName)
{
    QString error;
    if (!start(logFile, &error)) {
        std::fprintf(stderr, "%s: %s\n", testName, qPrintable(error));
        return false;
    }
    // The environment is touched only once the server is up, so a failed start leaves it as it
    // was.
    qputenv("DISPLAY", m_display.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Held by a member because the folder is deleted with its QTemporaryDir; the destructor
        // stops the server before that happens.
        m_runtime = std::make_unique<QTemporaryDir>();
        if (m_runtime->isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    }
    return true;
}
