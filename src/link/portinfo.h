// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// A serial device present on this machine, as the port box offers it.
struct PortInfo
{
    // The name a user can type into the port box ("ttyUSB0"); the link opens it under /dev.
    QString name;
    QString path;
    QString description;
    QString manufacturer;
    QString serialNumber;
    // The link under /dev/serial/by-id that udev keeps for this adapter whatever name the
    // kernel gives it; empty where there is none (built-in ports, most machines in a VM).
    QString stableLink;
    // The USB vendor and product, where the adapter tells them.
    bool hasIds = false;
    quint16 vendorId = 0;
    quint16 productId = 0;

    bool operator==(const PortInfo &other) const
    {
        return name == other.name && path == other.path && description == other.description &&
               manufacturer == other.manufacturer && serialNumber == other.serialNumber &&
               stableLink == other.stableLink && hasIds == other.hasIds &&
               vendorId == other.vendorId && productId == other.productId;
    }
    bool operator!=(const PortInfo &other) const { return !(*this == other); }
};
