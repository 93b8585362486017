// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "appendfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

AppendFile::AppendFile() = default;
AppendFile::~AppendFile() = default;

bool AppendFile::open(const QString &path, QString *error)
{
    close();
    auto file = std::make_unique<QFile>(path);
    // Unbuffered: a record is written by its own call, so a failure is seen at once.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        *error = file->errorString();
        return false;
    }
    m_file = std::move(file);
    m_path = path;
    return true;
}

void AppendFile::close()
{
    m_file.reset();
}

bool AppendFile::isOpen() const
{
    return m_file != nullptr;
}

qint64 AppendFile::size() const
{
    return m_file ? m_file->size() : 0;
}

bool AppendFile::stillThere(QString *error) const
{
    struct stat open
    {
    };
    struct stat named
    {
    };
    if (::fstat(m_file->handle(), &open) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (open.st_nlink == 0 || ::stat(QFile::encodeName(m_path).constData(), &named) != 0 ||
        named.st_dev != open.st_dev || named.st_ino != open.st_ino) {
        *error = QStringLiteral("plik został usunięty albo przeniesiony");
        return false;
    }
    return true;
}

bool AppendFile::append(QByteArrayView record, QString *error)
{
    if (!m_file) {
        *error = QStringLiteral("plik nie jest otwarty");
        return false;
    }
    if (!stillThere(error)) {
        close();
        return false;
    }
    const qint64 before = m_file->size();
    if (m_file->write(record.data(), record.size()) != record.size()) {
        *error = m_file->errorString();
        // What got through of the record is taken back: the file ends with a whole record.
        m_file->resize(before);
        close();
        return false;
    }
    return true;
}
