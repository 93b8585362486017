// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "link/portinfo.h"

#include <QComboBox>
#include <QList>

// The port box: its own items "COM1" to "COM20" first, then the serial devices present on
// this machine by the name a user can type, each with a tool tip saying what it is. The
// devices follow the hardware; the text in the box is the user's and stays as it is.
class PortComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit PortComboBox(QWidget *parent = nullptr);

    // Items after the fixed ones become these devices; the text in the box is kept.
    void setPorts(const QList<PortInfo> &ports);
    // Shows the port name: its item where it has one, else as typed text.
    void selectPort(const QString &portName);
    // The number of fixed items that come before the devices.
    static constexpr int fixedCount = 20;

    void showPopup() override;

signals:
    // The drop-down is about to open: the moment to bring the devices up to date.
    void popupAboutToShow();
};
