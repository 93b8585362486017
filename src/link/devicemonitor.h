// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "portlist.h"

#include <QList>
#include <QObject>
#include <QTimer>

class QSocketNotifier;

// Tells when the serial devices of this machine change (an adapter plugged in or pulled out).
// It listens to the kernel's device events on a netlink socket, so it costs nothing while
// nothing is plugged; where that socket cannot be had (some containers), it looks at the list
// every two seconds instead. A device event is followed by a short wait, as udev names the
// node, sets its permissions and makes its stable link only after the kernel has told.
class DeviceMonitor : public QObject
{
    Q_OBJECT

public:
    explicit DeviceMonitor(PortList::Source source = PortList::systemSource(),
                           QObject *parent = nullptr);
    ~DeviceMonitor() override;

    void setSource(PortList::Source source);
    const QList<PortInfo> &ports() const { return m_ports; }
    bool listensToKernel() const { return m_socket >= 0; }

    // Reads the list now; portsChanged() when it differs from the last one.
    void check();

signals:
    void portsChanged(const QList<PortInfo> &ports);

private:
    bool listen();
    void readEvents();

    PortList::Source m_source;
    QList<PortInfo> m_ports;
    int m_socket = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_settle;
    QTimer m_poll;
};
