// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

class QFile;

// A file a running log appends to, one record at a time, for as long as a session lasts. Each
// record goes to the disk whole or not at all: a write that fails (a full disk) is cut back
// off, so the file ends with the last whole record. Before each record it checks that the
// file is still the one at its path: a file or folder deleted or moved while logging ends the
// log with the reason, instead of writing on into a file nobody can find.
class AppendFile
{
public:
    AppendFile();
    ~AppendFile();

    // Opens path for appending, creating it; false with the reason in error.
    bool open(const QString &path, QString *error);
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }
    // Bytes in the file now.
    qint64 size() const;

    // Appends record whole and flushes it to the file; false with the reason in error (the
    // file is then closed: the log has ended).
    bool append(QByteArrayView record, QString *error);

private:
    bool stillThere(QString *error) const;

    std::unique_ptr<QFile> m_file;
    QString m_path;
};
