// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "reconnectwatch.h"

#include "portname.h"

#include <QFile>

#include <algorithm>

#include <sys/stat.h>

ReconnectWatch::ReconnectWatch(PortList::Source source, QObject *parent)
    : QObject(parent), m_source(std::move(source))
{
    // Named, so that a test can count the looks it takes.
    m_timer.setObjectName(QStringLiteral("ReconnectWatchLook"));
    m_timer.setInterval(kDeviceIntervalMs);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ReconnectWatch::check);
}

void ReconnectWatch::watch(const QString &devicePath, const PortInfo &lost)
{
    m_path = devicePath;
    m_lost = lost;
    m_network = PortName::isNetwork(devicePath);
    m_timer.setInterval(m_network ? kNetworkIntervalMs : kDeviceIntervalMs);
    if (m_network) {
        m_lostNode.reset();
        m_alreadyThere.clear();
        m_timer.start();
        return;
    }
    m_lostNode = identity(m_path);
    m_alreadyThere.clear();
    for (const PortInfo &port : m_source()) {
        if (port.path != m_path)
            m_alreadyThere.append(port);
    }
    m_timer.start();
}

bool ReconnectWatch::isTheLostAdapter(const PortInfo &port) const
{
    if (!m_lost.serialNumber.isEmpty() && port.serialNumber != m_lost.serialNumber)
        return false;
    if (m_lost.hasIds && (!port.hasIds || port.vendorId != m_lost.vendorId ||
                          port.productId != m_lost.productId))
        return false;
    return true;
}

void ReconnectWatch::stop()
{
    m_timer.stop();
}

std::optional<ReconnectWatch::NodeIdentity> ReconnectWatch::identity(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return NodeIdentity{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_ctim.tv_sec),
                        qint64(st.st_ctim.tv_nsec)};
}

// Whether the path names a node other than the one lost. Once the path has been seen empty,
// any node there is new.
bool ReconnectWatch::isNewNode()
{
    const std::optional<NodeIdentity> now = identity(m_path);
    if (!now) {
        m_lostNode.reset();
        return false;
    }
    return !m_lostNode || *now != *m_lostNode;
}

void ReconnectWatch::check()
{
    if (!isWatching())
        return;
    if (m_network) {
        emit deviceBack(m_path);
        return;
    }
    const QList<PortInfo> ports = m_source();
    // An adapter that was there at the loss and has gone since is forgotten: plugged in again,
    // it could be the lost one.
    m_alreadyThere.removeIf([&ports](const PortInfo &there) {
        return std::none_of(ports.cbegin(), ports.cend(), [&there](const PortInfo &port) {
            return port.path == there.path && port.serialNumber == there.serialNumber;
        });
    });
    if (!m_lost.serialNumber.isEmpty()) {
        for (const PortInfo &port : ports) {
            if (port.path == m_path || !isTheLostAdapter(port))
                continue;
            const bool wasThere =
                std::any_of(m_alreadyThere.cbegin(), m_alreadyThere.cend(),
                            [&port](const PortInfo &there) { return there.path == port.path; });
            if (!wasThere) {
                emit deviceBack(port.path);
                return;
            }
        }
    }
    if (!isNewNode())
        return;
    // A node at the lost path that the system lists as another adapter is not it; one it does
    // not list yet is waited for, when the lost adapter is known by more than its path.
    const std::optional<PortInfo> here = PortList::findByPath(ports, m_path);
    const bool knownByIdentity = !m_lost.serialNumber.isEmpty() || m_lost.hasIds;
    if (here ? !isTheLostAdapter(*here) : knownByIdentity)
        return;
    emit deviceBack(m_path);
}
