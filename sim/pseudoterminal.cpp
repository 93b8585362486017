// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pseudoterminal.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

// Runs one end of a pseudo-terminal pair without blocking, driven by two socket notifiers.
// Incoming bytes are read until none are left and passed on as one signal. Outgoing bytes enter a
// queue that flush() empties as far as the kernel takes them; the write notifier is enabled only
// while the kernel is full. A write error other than an interruption or a full line closes both
// descriptors and drops the queue, after which open() can create a new pair.
PseudoTerminal::PseudoTerminal(QObject *parent) : QObject(parent)
{
}

PseudoTerminal::~PseudoTerminal()
{
    hangUp();
}

bool PseudoTerminal::open(QString *error)
{
    // A second call keeps the present pair and its path.
    if (isOpen())
        return true;
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        if (error)
            *error = QStringLiteral("openpty: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B115200);
        ::cfsetospeed(&tio, B115200);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    m_master = master;
    m_slaveKeepAlive = slave;
    m_slavePath = QString::fromLocal8Bit(name);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PseudoTerminal::readAvailable);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // A line with room is nearly always writable, so a notifier left on would wake the event loop
    // without pause.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PseudoTerminal::flush);
    return true;
}

bool PseudoTerminal::write(QByteArrayView data)
{
    if (m_master < 0)
        return false;
    m_outQueue.append(data);
    flush();
    // flush() may have hung up after a write error, so the descriptor is checked again.
    return m_master >= 0;
}

void PseudoTerminal::flush()
{
    while (m_master >= 0 && m_outSent < m_outQueue.size()) {
        const ssize_t n = ::write(m_master, m_outQueue.constData() + m_outSent,
                                  size_t(m_outQueue.size() - m_outSent));
        if (n > 0) {
            if (m_recording)
                m_written.append(m_outQueue.constData() + m_outSent, n);
            // Moving an offset avoids shifting the queue after each partial write: with 10 bytes
            // queued and 4 taken, the next write starts at byte 4 and 6 are pending.
            m_outSent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            m_writeNotifier->setEnabled(true);
            return;
        }
        hangUp();
        return;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
    // The queue is emptied before drained() goes out, so a slot that writes more starts with a
    // fresh one.
    m_outQueue.clear();
    m_outSent = 0;
    emit drained();
}

bool PseudoTerminal::readWithoutEventLoop(int waitMs)
{
    pollfd ready{m_master, POLLIN, 0};
    if (m_master < 0 || ::poll(&ready, 1, waitMs) != 1 || !(ready.revents & POLLIN))
        return false;
    readAvailable();
    return true;
}

void PseudoTerminal::setReading(bool on)
{
    if (m_notifier)
        m_notifier->setEnabled(on);
}

bool PseudoTerminal::waitForToolEnd(short events, int waitMs)
{
    // Each readiness, once there, stays: the tool's event loop does not run meanwhile, so it
    // neither reads nor writes. The kernel moves bytes between the two ends in its own time and
    // may not wake a waiting poll when room comes, so the wait asks again every few ms.
    const QDeadlineTimer deadline(waitMs);
    // Holds the events not yet seen. Asking for POLLIN and POLLOUT together, once POLLOUT has come
    // only POLLIN is polled for; otherwise poll() would return at once each time for the one
    // already there.
    short missing = events;
    while (m_slaveKeepAlive >= 0 && missing != 0) {
        pollfd ready{m_slaveKeepAlive, missing, 0};
        // A wait of 25 ms becomes slices of about 10, 10 and 5 ms.
        const int slice = int(std::min<qint64>(deadline.remainingTime(), 10));
        const int n = ::poll(&ready, 1, slice);
        if (n < 0 && errno != EINTR)
            return false;
        if (n > 0)
            missing = short(missing & ~ready.revents);
        if (missing != 0 && deadline.hasExpired())
            return false;
    }
    return missing == 0;
}

qsizetype PseudoTerminal::unreadBytes() const
{
    int waiting = 0;
    // Asks on the tool's side of the pair, where FIONREAD counts the bytes waiting to be read
    // without taking them.
    if (m_slaveKeepAlive < 0 || ::ioctl(m_slaveKeepAlive, FIONREAD, &waiting) != 0)
        return 0;
    return waiting;
}

void PseudoTerminal::hangUp()
{
    // The notifiers go before the descriptors are closed: a closed number can be given out again,
    // and they would then watch a stranger's descriptor.
    for (QSocketNotifier **n : {&m_notifier, &m_writeNotifier}) {
        if (*n) {
            (*n)->setEnabled(false);
            delete *n;
            *n = nullptr;
        }
    }
    m_outQueue.clear();
    m_outSent = 0;
    if (m_slaveKeepAlive >= 0)
        ::close(m_slaveKeepAlive);
    if (m_master >= 0)
        ::close(m_master);
    // With both at -1, isOpen() is false and a further call, such as the destructor's, closes
    // nothing twice.
    m_slaveKeepAlive = -1;
    m_master = -1;
}

void PseudoTerminal::readAvailable()
{
    char buf[4096];
    // Collects all that is waiting, so the buffer size alone does not split a long command over
    // several signals.
    QByteArray data;
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            data.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // EAGAIN: drained; EIO cannot happen while we hold the slave open
    }
    if (!data.isEmpty())
        emit received(data);
}
