// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pacedline.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Opens a pseudo-terminal and writes a repeating pattern into its master end from a worker thread,
// either unpaced or against a clock. fill() and pace() both join the previous job before starting
// their own, so one thread at a time moves the pattern position. Stamps of a paced run collect in
// a local vector and are published under the mutex when it ends; until then writes() returns the
// previous set.
qint64 nowNs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

qint64 PacedLine::monotonicNs()
{
    return nowNs(CLOCK_MONOTONIC);
}

PacedLine::PacedLine(QByteArray pattern) : m_pattern(std::move(pattern))
{
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        m_error = QString::fromLocal8Bit(strerror(errno));
        return;
    }
    // Raw both ways: the bytes on the line are the bytes written.
    termios mode{};
    ::tcgetattr(slave, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(slave, TCSANOW, &mode);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    m_master = master;
    // On Linux the master reads EIO once the last slave descriptor closes; holding one here keeps
    // the line up while no reader has it open.
    m_slaveKeepAlive = slave;
    m_slavePath = QString::fromLocal8Bit(name);
}

PacedLine::~PacedLine()
{
    // The thread must end before its descriptor is closed, and destroying a joinable std::thread
    // would terminate the program.
    wait();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slaveKeepAlive >= 0)
        ::close(m_slaveKeepAlive);
}

void PacedLine::fill(qint64 bytes)
{
    wait();
    m_thread = std::thread([this, bytes] { run(bytes, 0, 0, 0); });
}

void PacedLine::pace(double rate, int tickMs, double seconds)
{
    wait();
    m_thread = std::thread([this, rate, tickMs, seconds] { run(0, rate, tickMs, seconds); });
}

void PacedLine::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool PacedLine::takeInput(int timeoutMs)
{
    pollfd p{m_master, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN))
        return false;
    char buffer[4096];
    return ::read(m_master, buffer, sizeof buffer) > 0;
}

std::vector<PacedLine::Write> PacedLine::writes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writes;
}

void PacedLine::writeAll(const char *data, qint64 size)
{
    // Blocking: a full line waits for the reader, as the kernel makes a real sender wait.
    while (size > 0) {
        const ssize_t n = ::write(m_master, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += n;
        size -= n;
        m_written += n;
    }
}

void PacedLine::run(qint64 fillBytes, double rate, int tickMs, double seconds)
{
    auto next = [this](qint64 bytes) {
        // The pattern repeats; a write never wraps round it.
        const qint64 at = m_patternAt % m_pattern.size();
        // With a 100-byte pattern at position 90, a request for 30 writes 10; the caller's loop
        // then asks for the other 20 from the pattern's start.
        const qint64 length = std::min<qint64>(bytes, m_pattern.size() - at);
        writeAll(m_pattern.constData() + at, length);
        m_patternAt += length;
        return length;
    };
    for (qint64 left = fillBytes; left > 0;)
        left -= next(std::min<qint64>(left, 64 * 1024));
    if (rate <= 0)
        return;

    // Read after the fill, so its CPU time stays out of the paced figure.
    const qint64 cpuStart = nowNs(CLOCK_THREAD_CPUTIME_ID);
    const qint64 start = nowNs(CLOCK_MONOTONIC);
    const qint64 tickNs = qint64(tickMs) * 1000000;
    const qint64 total = qint64(rate * seconds);
    qint64 sent = 0;
    std::vector<Write> writes;
    writes.reserve(size_t(seconds * 1000 / tickMs) + 16);
    for (qint64 tick = 1; sent < total; ++tick) {
        const timespec due{time_t((start + tick * tickNs) / 1000000000),
                           long((start + tick * tickNs) % 1000000000)};
        // The deadline is absolute, so a late wake-up does not delay later ticks, and an
        // interrupted sleep resumes towards the same moment.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
        }
        // Computed from the start rather than per tick, so fractions are not lost: at 11,520 bytes
        // a second and 10 ms ticks, the first four ticks send 115 bytes each and the fifth 116.
        const qint64 owed = std::min(total, qint64(double(tick * tickNs) * rate / 1e9)) - sent;
        for (qint64 left = owed; left > 0;)
            left -= next(left);
        sent += owed;
        if (owed > 0)
            writes.push_back(Write{nowNs(CLOCK_MONOTONIC), m_written.load()});
    }
    m_cpuNs = nowNs(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writes = std::move(writes);
}
