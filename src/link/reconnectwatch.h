// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "portlist.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>
#include <tuple>

// After a device was lost, watches for it to come back: a new node at the same path (a pulled
// adapter's node disappears and a new one is made when it is plugged in again; a link is
// re-pointed at a new device), or, for an adapter with a serial number, that number under any
// other name (plugged into another USB socket it may come back as ttyUSB1). Only the adapter
// that went away is taken: the same serial number, vendor and product where it told them, and
// never one that was already plugged in when the loss happened (cheap adapters share serial
// numbers), nor another adapter that appears at the lost path. The node that failed, still
// there, is not taken for the device back. Looks once a second, and only while watching: a
// stat() of the path and the list of devices.
//
// A line behind a network gateway ("rfc2217://…", "tcp://…") has no node to look at: only a
// connection tells whether the server is back, so deviceBack() comes at every look, once every
// kNetworkIntervalMs, and the owner tries to connect without waiting (SerialLink::startOpen),
// skipping a look while its last try is still under way.
//
// deviceBack() comes at each look for as long as the device is there, so an open that fails
// while udev is still setting the node's permissions is simply tried again; the owner stops the
// watch once it has opened the device.
class ReconnectWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDeviceIntervalMs = 1000;
    static constexpr int kNetworkIntervalMs = 2000;

    explicit ReconnectWatch(PortList::Source source = PortList::systemSource(),
                            QObject *parent = nullptr);

    void setSource(PortList::Source source) { m_source = std::move(source); }

    // lost: the adapter as it was listed when opened; empty fields for a device that told
    // nothing (a built-in port, a pseudo-terminal), which is known again by its path alone.
    void watch(const QString &devicePath, const PortInfo &lost);
    void stop();
    bool isWatching() const { return m_timer.isActive(); }
    QString devicePath() const { return m_path; }

    // One look now, as the timer takes it; also for a hint that devices have changed.
    void check();

signals:
    void deviceBack(const QString &devicePath);

private:
    // Which node a path names: device and inode numbers and the time the node was made.
    using NodeIdentity = std::tuple<quint64, quint64, qint64, qint64>;
    static std::optional<NodeIdentity> identity(const QString &path);
    bool isNewNode();
    bool isTheLostAdapter(const PortInfo &port) const;

    PortList::Source m_source;
    QTimer m_timer{this};
    QString m_path;
    bool m_network = false;
    PortInfo m_lost;
    // Adapters other than the lost one that were plugged in at the loss and are still there.
    QList<PortInfo> m_alreadyThere;
    // The node at the path when the watch began; none when it was gone already.
    std::optional<NodeIdentity> m_lostNode;
};
