// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArrayView>
#include <QString>

// Writing a file the user named: the console's bytes, a profile, the readings as CSV.
namespace SaveFile {

// Written aside and renamed into place, so a failed save leaves an existing file as it was;
// where no file can be made beside it (a folder the user may not write to), an existing file
// the user may write is written in place. False with the reason in error when the file could
// not be written.
bool write(QByteArrayView bytes, const QString &path, QString *error);

} // namespace SaveFile
