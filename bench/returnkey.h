// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QtGlobal>

// The Return key pressed and released through the X server's XTEST extension, as xdotool
// presses keys, but from a connection the benchmark keeps open: no process to start first, so
// the moment of the press is known to the microsecond.
class ReturnKey
{
public:
    ReturnKey() = default;
    ~ReturnKey();
    ReturnKey(const ReturnKey &) = delete;
    ReturnKey &operator=(const ReturnKey &) = delete;

    // False with the reason in error when the display, its XTEST extension or a key for
    // Return cannot be found.
    bool open(const QString &display, QString *error);
    // Presses and releases the key; the CLOCK_MONOTONIC time, in ns, just before the press
    // was sent. Returns once the server has taken both.
    qint64 press();

private:
    void *m_connection = nullptr;
    quint8 m_keycode = 0;
};
