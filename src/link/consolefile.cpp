/*
 * Writes the bytes through a QSaveFile, so an existing file at path is replaced only once every
 * byte has been written.
 */
#include "consolefile.h"

#include <QSaveFile>

namespace ConsoleFile {

bool save(QByteArrayView bytes, const QString &path, QString *error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes.data(), bytes.size()) == bytes.size() &&
        file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace ConsoleFile
