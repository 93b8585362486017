#include "savefile.h"

#include <QSaveFile>

namespace SaveFile {

bool write(QByteArrayView bytes, const QString &path, QString *error)
{
    QSaveFile file(path);
    // In a folder the user may not write to, a file the user may write is written in place.
    file.setDirectWriteFallback(true);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes.data(), bytes.size()) == bytes.size() &&
        file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace SaveFile
