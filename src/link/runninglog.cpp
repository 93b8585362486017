// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "runninglog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The reasons a person meets, in the program's language; the system's words otherwise.
QString reasonOf(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("brak miejsca na dysku");
    case EFBIG:
        return QStringLiteral("plik przekroczył dopuszczalny rozmiar");
    case EDQUOT:
        return QStringLiteral("przekroczono przydział miejsca na dysku");
    case EACCES:
    case EPERM:
        return QStringLiteral("brak uprawnień");
    case ENOENT:
        return QStringLiteral("katalog nie istnieje");
    case EISDIR:
        return QStringLiteral("to jest katalog");
    case EROFS:
        return QStringLiteral("system plików jest tylko do odczytu");
    case EIO:
        return QStringLiteral("błąd wejścia/wyjścia");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

} // namespace

RunningLog::RunningLog(QObject *parent) : QObject(parent)
{
    m_syncTimer.setSingleShot(true);
    connect(&m_syncTimer, &QTimer::timeout, this, &RunningLog::sync);
}

RunningLog::~RunningLog()
{
    stop();
}

QByteArray RunningLog::stamp(qint64 timeMs)
{
    return QDateTime::fromMSecsSinceEpoch(timeMs)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz "))
        .toLatin1();
}

bool RunningLog::start(const QString &path, bool lineTimes, QString *error)
{
    stop();
    // Past a file size limit the system ends the program with SIGXFSZ unless it is ignored;
    // ignored, the write fails with EFBIG and the log stops with a message instead.
    ::signal(SIGXFSZ, SIG_IGN);
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        if (error)
            *error = reasonOf(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        if (error)
            *error = QStringLiteral("to nie jest zwykły plik");
        return false;
    }
    m_fd = fd;
    m_path = path;
    m_lineTimes = lineTimes;
    m_atLineStart = true;
    m_afterCr = false;
    m_size = info.st_size;
    // A file that ends inside a line (a log stopped in the middle of one) gets its line
    // ended first, so that this session's first line starts on a line of its own.
    char last = '\n';
    if (m_size > 0 && ::pread(fd, &last, 1, m_size - 1) == 1 && last != '\n' && last != '\r') {
        if (::write(fd, "\r\n", 2) == 2)
            m_size += 2;
    }
    m_device = info.st_dev;
    m_inode = info.st_ino;
    m_sinceSync.start();
    return true;
}

void RunningLog::stop()
{
    if (m_fd < 0)
        return;
    m_syncTimer.stop();
    ::fdatasync(m_fd);
    ::close(m_fd);
    m_fd = -1;
}

void RunningLog::write(QByteArrayView chunk, qint64 receivedMs)
{
    if (m_fd < 0 || chunk.isEmpty())
        return;
    m_out.clear();
    if (!m_lineTimes) {
        m_out.append(chunk.data(), chunk.size());
        // Where a note would go: on a line of its own.
        m_afterCr = chunk.back() == '\r';
        m_atLineStart = m_afterCr || chunk.back() == '\n';
    } else {
        const QByteArray time = stamp(receivedMs);
        for (const char c : chunk) {
            // The LF of a CR LF that was split between two chunks starts no line.
            const bool breakGoesOn = m_afterCr && c == '\n';
            m_afterCr = false;
            if (m_atLineStart && !breakGoesOn) {
                m_out += time;
                m_atLineStart = false;
            }
            m_out += c;
            if (c == '\r') {
                m_afterCr = true;
                m_atLineStart = true;
            } else if (c == '\n') {
                m_atLineStart = true;
            }
        }
    }
    writeWhole(m_out);
}

void RunningLog::writeNote(const QString &text, qint64 timeMs)
{
    if (m_fd < 0)
        return;
    QByteArray line;
    if (!m_atLineStart)
        line += "\r\n";
    if (m_lineTimes)
        line += stamp(timeMs);
    else
        line += stamp(timeMs).trimmed() + ' ';
    line += "--- " + text.toUtf8() + " ---\r\n";
    m_atLineStart = true;
    m_afterCr = false;
    writeWhole(line);
}

QString RunningLog::goneReason() const
{
    struct stat info;
    const QByteArray name = QFile::encodeName(m_path);
    if (::stat(name.constData(), &info) == 0 && info.st_dev == m_device && info.st_ino == m_inode)
        return {};
    if (!QFileInfo(m_path).absoluteDir().exists())
        return QStringLiteral("katalog pliku został usunięty");
    return QStringLiteral("plik został usunięty albo zastąpiony innym");
}

bool RunningLog::writeWhole(const QByteArray &bytes)
{
    // A file deleted while open takes writes without complaint, and they would go nowhere.
    const QString gone = goneReason();
    if (!gone.isEmpty()) {
        fail(gone);
        return false;
    }
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(m_fd, p, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : ENOSPC;
            // Only whole chunks stay in the file. Should even that fail, the message still
            // says why the log stopped.
            const bool cut = ::ftruncate(m_fd, m_size) == 0;
            Q_UNUSED(cut)
            fail(reasonOf(error));
            return false;
        }
        p += written;
        left -= written;
    }
    m_size += bytes.size();
    if (m_sinceSync.elapsed() >= kSyncIntervalMs)
        sync();
    else if (!m_syncTimer.isActive())
        m_syncTimer.start(int(kSyncIntervalMs - m_sinceSync.elapsed()));
    return true;
}

void RunningLog::sync()
{
    if (m_fd < 0)
        return;
    m_syncTimer.stop();
    m_sinceSync.start();
    if (::fdatasync(m_fd) != 0 && errno != EINVAL && errno != EINTR) {
        const int error = errno;
        fail(reasonOf(error));
    }
}

void RunningLog::fail(const QString &reason)
{
    const QString path = m_path;
    stop();
    emit failed(
        QStringLiteral("Zapis na bieżąco do pliku %1 został przerwany: %2. Wszystko, co odebrano, "
                       "zostało w konsoli.")
            .arg(path, reason));
}
