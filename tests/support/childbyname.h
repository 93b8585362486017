// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>

// A child of `parent` by its objectName, of type T. A test cannot go on without the control it
// names, so a missing one ends the test program with the name.
template <typename T = QObject> T *childByName(const QObject *parent, const QString &name)
{
    T *child = parent ? parent->findChild<T *>(name) : nullptr;
    if (!child)
        qFatal("no control named %s", qPrintable(name));
    return child;
}
