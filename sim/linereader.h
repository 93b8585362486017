// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Cuts the bytes the tool sends into lines. The tool ends its own commands with CR LF but a
// line typed into its console with CR alone, so CR, LF and CR LF each end one line. A CR LF
// split across two reads is still one line end: whether a CR was the last byte seen is kept
// here, as is the unfinished line, because the line arrives in arbitrary pieces.
//
// Each line also tells whether it came together with the line before it. The tool writes every
// command, its line end included, at once, and a notification text carries the memo's line
// breaks inside its one command; a line that began in the same read that ended the line before
// is therefore still part of what the tool wrote at once, while a pause (a new read) between
// a line end and the next line starts something the tool sent later.
class LineReader
{
public:
    struct Line
    {
        QByteArray text; // without its line end
        // The line's first byte (or its line end, for an empty line) arrived in the same read
        // as the last byte of the line end before it.
        bool sameBurst = false;
    };

    // Returns the lines completed by data, oldest first. Each call is one read.
    QList<Line> feed(QByteArrayView data);
    QByteArray partial() const { return m_partial; }
    void clear();

private:
    QByteArray m_partial;
    bool m_afterCr = false;
    bool m_lineStarted = false; // a byte of the unfinished line (or its line end) has arrived
    bool m_partialSameBurst = false;
    // Reads counted since clear(), and the read that brought the last byte of the last line end.
    qint64 m_reads = 0;
    qint64 m_lineEndRead = -1;
};
