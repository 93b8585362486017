// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArrayView>
#include <QString>

// Bytes from the controller as the profile tables and the preview show them, one line each:
// UTF-8 text as it is, line breaks and other control bytes as \r, \n, \t or \xNN, and bytes
// that are not valid UTF-8 as \xNN, so that two values that differ never look the same. A
// backslash is shown doubled.
namespace ShownBytes {

QString text(QByteArrayView bytes);

} // namespace ShownBytes
