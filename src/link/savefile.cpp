// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "savefile.h"

#include <QSaveFile>

namespace SaveFile {

bool write(QByteArrayView bytes, const QString &path, QString *error)
{
    QSaveFile file(path);
    // In a folder the user may not write to, a file the user may write is written in place.
    file.setDirectWriteFallback(true);
    // Unbuffered, so that a full disk fails the write itself: a failure in the flush that
    // commit() does would otherwise go unseen, and the file would be replaced by a cut one.
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
        file.write(bytes.data(), bytes.size()) == bytes.size() &&
        file.error() == QFileDevice::NoError && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace SaveFile
