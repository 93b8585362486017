// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

// The console's running log: every chunk received is appended to a file as it arrives, so a
// crash of the program loses nothing that was shown. Each chunk goes to the file in a write of
// its own; the file's data reach the disk at most kSyncIntervalMs later (a sync per chunk
// would cost a disk flush a hundred times a second), so a power cut loses at most that.
//
// With times on, every line starts with the time the chunk that brought its first byte came
// ("2026-12-16 14:03:07.215 "); a line ends at CR LF, CR or LF, as in the console. The bytes
// themselves are written exactly as received either way.
//
// A write that fails (disk full, a file size limit, an I/O error), or a file or folder that is
// gone, stops the log: the file is cut back to the last whole chunk and failed() says why.
class RunningLog : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSyncIntervalMs = 50;

    explicit RunningLog(QObject *parent = nullptr);
    ~RunningLog() override;

    // Opens the file to append to; false with the reason in error.
    bool start(const QString &path, bool lineTimes, QString *error);
    void stop();
    bool isActive() const { return m_fd >= 0; }
    QString path() const { return m_path; }

    // A received chunk and the time it came (ms since the epoch).
    void write(QByteArrayView chunk, qint64 receivedMs);
    // A line of the log's own (a lost device, a reconnection), marked as such, on a line of
    // its own.
    void writeNote(const QString &text, qint64 timeMs);

    // "2026-12-16 14:03:07.215 ", local time.
    static QByteArray stamp(qint64 timeMs);

signals:
    // The log has stopped; the text names the file and why.
    void failed(const QString &message);

private:
    // Writes all of bytes as one whole: on failure the file is cut back to where it was.
    bool writeWhole(const QByteArray &bytes);
    // The file or its folder is no longer where it was opened.
    QString goneReason() const;
    void fail(const QString &reason);
    void sync();

    int m_fd = -1;
    QString m_path;
    bool m_lineTimes = false;
    // The next byte received starts a line; after a CR, a LF still belongs to its break.
    bool m_atLineStart = true;
    bool m_afterCr = false;
    qint64 m_size = 0;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    QElapsedTimer m_sinceSync;
    QTimer m_syncTimer;
    QByteArray m_out;
};
