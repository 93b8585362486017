// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "readinglog.h"

#include <QByteArray>
#include <QString>

#include <atomic>

// Reads back a CSV file written by "Eksport CSV..." or "Zapisuj do pliku...": the header
// ReadingLog::csvHeader(), then one row a reading (its time in ISO 8601 with the offset from
// UTC, then the 29 texts). A row that is not such a row (a wrong number of fields, a time that
// is not one or is earlier than the row before, a line too long to be a reading) is left out
// and counted; the first one is named by its line number. A file whose first line is not that
// header is not such a file at all; a folder, a named pipe or a device is not read.
class ReadingCsv
{
public:
    // A file larger than this is refused before it is read: a month of readings a second.
    static constexpr qint64 MaxFileBytes = qint64(512) * 1024 * 1024;
    // A row longer than this cannot be a reading.
    static constexpr int MaxRowBytes = 64 * 1024;

    struct Result
    {
        ReadingLog log;
        // Empty when the file was read; otherwise why nothing could be (the log is empty).
        QString error;
        qsizetype badRows = 0;
        // The line (from 1) where the first bad row starts, and what is wrong with it.
        qsizetype firstBadLine = 0;
        QString firstBadReason;
        // Stopped by cancel before the end (the log is then empty).
        bool cancelled = false;
    };

    // Both may run on a thread of their own: cancel, set from elsewhere, stops them soon.
    static Result readFile(const QString &path, const std::atomic<bool> *cancel = nullptr);
    static Result read(const QByteArray &data, const std::atomic<bool> *cancel = nullptr);

    // Whether a file that starts with these bytes is such a file: its first line is the
    // header.
    static bool startsAsReadings(const QByteArray &start);

    // "2026-12-16T14:03:07.215+01:00" as msecs since the epoch; false when it is not such a
    // time.
    static bool parseTime(const QByteArray &text, qint64 *msecs);
};
