// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "linereader.h"

// Cuts incoming bytes into lines, carrying the unfinished line and the number of the read that
// ended the last one over to the next call.
QList<LineReader::Line> LineReader::feed(QByteArrayView data)
{
    ++m_reads;
    QList<Line> lines;
    for (const char c : data) {
        if (m_afterCr && c == '\n') {
            // The LF of a CR LF: the line end is complete only now.
            m_afterCr = false;
            // With "A\r" in read 1 and "\nB\r" in read 2, the line end moves to read 2, so B
            // counts as the same burst.
            m_lineEndRead = m_reads;
            continue;
        }
        m_afterCr = c == '\r';
        if (!m_lineStarted) {
            m_lineStarted = true;
            m_partialSameBurst = m_reads == m_lineEndRead;
        }
        if (c == '\r' || c == '\n') {
            lines.append({m_partial, m_partialSameBurst});
            m_partial.clear();
            m_lineStarted = false;
            m_lineEndRead = m_reads;
        } else {
            m_partial.append(c);
        }
    }
    return lines;
}

void LineReader::clear()
{
    m_partial.clear();
    m_afterCr = false;
    m_lineStarted = false;
    m_partialSameBurst = false;
    m_reads = 0;
    // No read has this number, so the first line is never a same burst.
    m_lineEndRead = -1;
}
