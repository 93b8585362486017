// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "readingcsv.h"

#include <QDate>
#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int FieldCount = 1 + ReadingLog::SeriesCount;

// Reads CSV records (fields separated by commas, quoted with "" for a quote, a quoted field
// may hold a line break) from a whole file, counting lines as it goes.
class RecordReader
{
public:
    explicit RecordReader(const QByteArray &data) : m_data(data) {}

    bool atEnd() const { return m_at >= m_data.size(); }
    qsizetype line() const { return m_line; }

    // The next record into fields; false with why when it is not a well-formed one, in which
    // case the rest of its line is skipped.
    bool next(std::vector<QByteArray> &fields, QString *why)
    {
        fields.clear();
        const qsizetype start = m_at;
        m_start = m_at;
        m_startLine = m_line;
        const char *data = m_data.constData();
        const qsizetype size = m_data.size();
        QByteArray field;
        for (;;) {
            field.clear();
            if (m_at < size && data[m_at] == '"') {
                ++m_at;
                for (;;) {
                    if (m_at >= size)
                        return fail(why, QStringLiteral("cudzysłów nie jest zamknięty"));
                    const char c = data[m_at];
                    if (c == '"') {
                        if (m_at + 1 < size && data[m_at + 1] == '"') {
                            field += '"';
                            m_at += 2;
                            continue;
                        }
                        ++m_at;
                        break;
                    }
                    if (c == '\n')
                        ++m_line;
                    field += c;
                    ++m_at;
                    // No reading holds a text this long: the quote was never closed.
                    if (m_at - start > ReadingCsv::MaxRowBytes)
                        return fail(why, QStringLiteral("cudzysłów nie jest zamknięty"));
                }
            } else {
                const qsizetype begin = m_at;
                while (m_at < size && data[m_at] != ',' && data[m_at] != '\r' &&
                       data[m_at] != '\n') {
                    if (data[m_at] == '"')
                        return fail(why, QStringLiteral("cudzysłów w środku pola"));
                    ++m_at;
                }
                field = QByteArray(data + begin, m_at - begin);
            }
            if (m_at - start > ReadingCsv::MaxRowBytes)
                return fail(why, QStringLiteral("wiersz jest za długi"));
            fields.push_back(field);
            if (m_at >= size)
                return true;
            const char c = data[m_at];
            if (c == ',') {
                ++m_at;
                continue;
            }
            if (c == '\r' && m_at + 1 < size && data[m_at + 1] == '\n')
                ++m_at;
            if (c == '\r' || c == '\n') {
                ++m_at;
                ++m_line;
                return true;
            }
            return fail(why, QStringLiteral("znak po cudzysłowie zamykającym pole"));
        }
    }

private:
    // The record goes on at the line after the one where the bad one started: a quote that
    // is never closed would otherwise take the good rows after it down with it.
    bool fail(QString *why, const QString &text)
    {
        *why = text;
        const char *data = m_data.constData();
        const qsizetype size = m_data.size();
        m_at = m_start;
        while (m_at < size && data[m_at] != '\r' && data[m_at] != '\n')
            ++m_at;
        if (m_at < size && data[m_at] == '\r' && m_at + 1 < size && data[m_at + 1] == '\n')
            ++m_at;
        if (m_at < size)
            ++m_at;
        m_line = m_startLine + 1;
        return false;
    }

    const QByteArray &m_data;
    qsizetype m_at = 0;
    qsizetype m_line = 1;
    // Where the record being read starts.
    qsizetype m_start = 0;
    qsizetype m_startLine = 1;
};

int digits(const char *text, int count, bool *ok)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            *ok = false;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

bool ReadingCsv::parseTime(const QByteArray &text, qint64 *msecs)
{
    // yyyy-MM-ddTHH:mm:ss.zzz+hh:mm, as ReadingLog::csvRow writes it.
    const char *t = text.constData();
    if (text.size() != 29 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' ||
        t[16] != ':' || t[19] != '.' || (t[23] != '+' && t[23] != '-') || t[26] != ':')
        return false;
    bool ok = true;
    const int year = digits(t, 4, &ok), month = digits(t + 5, 2, &ok), day = digits(t + 8, 2, &ok);
    const int hour = digits(t + 11, 2, &ok), minute = digits(t + 14, 2, &ok);
    const int second = digits(t + 17, 2, &ok), milli = digits(t + 20, 3, &ok);
    const int offsetHours = digits(t + 24, 2, &ok), offsetMinutes = digits(t + 27, 2, &ok);
    const QDate date(year, month, day);
    if (!ok || !date.isValid() || hour > 23 || minute > 59 || second > 59 || offsetHours > 14 ||
        offsetMinutes > 59)
        return false;
    const qint64 days = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    const qint64 offset = (offsetHours * 60 + offsetMinutes) * 60000LL * (t[23] == '-' ? -1 : 1);
    *msecs =
        days * 86400000LL + hour * 3600000LL + minute * 60000LL + second * 1000LL + milli - offset;
    return true;
}

ReadingCsv::Result ReadingCsv::readFile(const QString &path, const std::atomic<bool> *cancel)
{
    Result result;
    // Opened without waiting, and read only when it is a plain file: a named pipe would keep
    // the window waiting for a writer, and a device (a serial port, /dev/zero) has no end.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        result.error =
            S_ISDIR(status.st_mode)
                ? QStringLiteral("to jest folder, nie plik")
                : QStringLiteral("nie jest zwykłym plikiem, tylko potokiem albo urządzeniem");
        return result;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        result.error = file.errorString();
        return result;
    }
    if (file.size() > MaxFileBytes) {
        result.error = QStringLiteral("plik ma %1 MB, więcej niż mieści wykres (%2 MB)")
                           .arg(file.size() / (1024 * 1024))
                           .arg(MaxFileBytes / (1024 * 1024));
        return result;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    return read(data, cancel);
}

bool ReadingCsv::startsAsReadings(const QByteArray &start)
{
    qsizetype end = 0;
    while (end < start.size() && start[end] != '\r' && start[end] != '\n')
        ++end;
    return read(start.left(end)).error.isEmpty();
}

ReadingCsv::Result ReadingCsv::read(const QByteArray &data, const std::atomic<bool> *cancel)
{
    Result result;
    if (data.isEmpty()) {
        result.error = QStringLiteral("plik jest pusty");
        return result;
    }
    // A spreadsheet that saved the file again may have put a byte order mark before it.
    const QByteArray text = data.startsWith("\xEF\xBB\xBF") ? data.mid(3) : data;
    RecordReader reader(text);
    std::vector<QByteArray> fields;
    QString why;
    const auto isHeader = [&] {
        if (fields.size() != std::size_t(FieldCount) || fields[0] != "Czas")
            return false;
        for (int i = 0; i < ReadingLog::SeriesCount; ++i)
            if (fields[std::size_t(i) + 1] != ReadingLog::label(i).toUtf8())
                return false;
        return true;
    };
    if (!reader.next(fields, &why) || !isHeader()) {
        result.error = QStringLiteral("to nie jest zapis odczytów z „Eksport CSV...” ani "
                                      "„Zapisuj do pliku...”: wiersz 1 nie jest nagłówkiem "
                                      "„Czas,%1,...”")
                           .arg(ReadingLog::label(0));
        return result;
    }
    const auto bad = [&](qsizetype line, const QString &reason) {
        if (result.badRows++ == 0) {
            result.firstBadLine = line;
            result.firstBadReason = reason;
        }
    };
    InputReading::Outcome reading;
    for (qsizetype record = 0; !reader.atEnd(); ++record) {
        if (cancel && record % 4096 == 0 && cancel->load()) {
            Result cancelled;
            cancelled.cancelled = true;
            return cancelled;
        }
        const qsizetype line = reader.line();
        if (!reader.next(fields, &why)) {
            bad(line, why);
            continue;
        }
        if (fields.size() == 1 && fields[0].isEmpty())
            continue; // an empty line
        if (fields.size() != std::size_t(FieldCount)) {
            bad(line, QStringLiteral("%1 pól zamiast %2").arg(fields.size()).arg(FieldCount));
            continue;
        }
        qint64 msecs = 0;
        if (!parseTime(fields[0], &msecs)) {
            bad(line, QStringLiteral("„%1” nie jest czasem odczytu")
                          .arg(QString::fromUtf8(fields[0].left(40))));
            continue;
        }
        // The log writes its readings in the order of time; a row earlier than the one
        // before it (files joined in the wrong order, rows sorted by another column) would
        // be drawn at a time that is not its own.
        if (!result.log.isEmpty() && msecs < result.log.time(result.log.size() - 1)) {
            bad(line, QStringLiteral("czas %1 jest wcześniejszy niż w poprzednim odczycie")
                          .arg(QString::fromUtf8(fields[0])));
            continue;
        }
        // Byte 30 ends each text in the log, and no reply can hold it (the scanner splits
        // replies at it): a row with one is no reading, and would shift the texts after it.
        if (std::any_of(fields.begin() + 1, fields.end(),
                        [](const QByteArray &field) { return field.contains('\x1e'); })) {
            bad(line, QStringLiteral("bajt 30 w polu"));
            continue;
        }
        for (int i = 0; i < ReadingLog::SeriesCount; ++i)
            reading.cellTexts[std::size_t(i)] = QString::fromUtf8(fields[std::size_t(i) + 1]);
        result.log.append(msecs, reading);
    }
    return result;
}
