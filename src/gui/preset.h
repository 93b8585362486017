// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A value from the controller, shown in a field or dialog for the user to change. Values are
// bytes and may be cut inside a UTF-8 letter or be in another encoding altogether; shown, they
// are decoded (such bytes as U+FFFD). What goes back while the field still shows exactly the
// preset is the bytes that came, not the decoded text encoded again.
struct Preset
{
    QByteArray bytes;
    QString shown;

    static Preset of(QByteArrayView bytes)
    {
        return {bytes.toByteArray(), QString::fromUtf8(bytes)};
    }

    // The bytes to send for what the field holds now.
    QByteArray outgoing(const QString &now) const { return now == shown ? bytes : now.toUtf8(); }
};
