// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "devicemonitor.h"

#include <QByteArrayView>
#include <QSocketNotifier>

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

DeviceMonitor::DeviceMonitor(PortList::Source source, QObject *parent)
    : QObject(parent), m_source(std::move(source))
{
    // This first list is what check() compares with, so devices already present at the start raise
    // no signal.
    m_ports = m_source();
    m_settle.setSingleShot(true);
    m_settle.setInterval(1000);
    connect(&m_settle, &QTimer::timeout, this, &DeviceMonitor::check);
    if (!listen()) {
        m_poll.setInterval(2000);
        m_poll.setTimerType(Qt::VeryCoarseTimer);
        connect(&m_poll, &QTimer::timeout, this, &DeviceMonitor::check);
        m_poll.start();
    }
}

DeviceMonitor::~DeviceMonitor()
{
    // The notifier has no parent, so it is deleted here, and before the close so that it never
    // watches a closed descriptor.
    delete m_notifier;
    if (m_socket >= 0)
        ::close(m_socket);
}

void DeviceMonitor::setSource(PortList::Source source)
{
    m_source = std::move(source);
    // The new source's list becomes the baseline without a portsChanged().
    m_ports = m_source();
}

void DeviceMonitor::check()
{
    QList<PortInfo> ports = m_source();
    if (ports == m_ports)
        return;
    // Stored before the signal, so a slot that calls ports() sees the new list.
    m_ports = std::move(ports);
    emit portsChanged(m_ports);
}

bool DeviceMonitor::listen()
{
    const int fd =
        ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (fd < 0)
        return false;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = 1; // the kernel's own events, not udev's re-broadcast
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    // Set only once bound, as listensToKernel() reports success by it.
    m_socket = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    connect(m_notifier, &QSocketNotifier::activated, this, &DeviceMonitor::readEvents);
    return true;
}

void DeviceMonitor::readEvents()
{
    char buffer[8192];
    bool tty = false;
    // Takes all waiting messages; the socket does not block, so recv() returns -1 when none is
    // left.
    for (;;) {
        const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        // "action@devpath", then KEY=value fields, each ended by a NUL.
        if (QByteArrayView(buffer, n).indexOf(QByteArrayView("\0SUBSYSTEM=tty\0", 15)) >= 0)
            tty = true;
    }
    // Starting a running timer begins its second again, so a burst gives one check(): events at 0,
    // 300 and 700 ms lead to one at about 1700 ms.
    if (tty)
        m_settle.start();
}
