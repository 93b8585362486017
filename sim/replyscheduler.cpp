// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "replyscheduler.h"

#include "modemlines.h"
#include "pseudoterminal.h"

#include <QRandomGenerator>

#include <algorithm>
#include <iterator>

ReplyScheduler::ReplyScheduler(const SimOptions &options, PseudoTerminal &line,
                               QRandomGenerator &random, QObject *parent)
    : QObject(parent), m_options(options), m_line(line), m_random(random)
{
    m_pieceTimer.setSingleShot(true);
    connect(&m_pieceTimer, &QTimer::timeout, this, [this] {
        if (!m_pieces.isEmpty())
            m_pieces.first().delayMs = 0;
        writePieces();
    });
    m_gapTimer.setSingleShot(true);
    connect(&m_gapTimer, &QTimer::timeout, this, &ReplyScheduler::replyGapElapsed);
}

void ReplyScheduler::reset()
{
    m_waitingLines.clear();
    m_pieces.clear();
    m_pieceTimer.stop();
    m_gapTimer.stop();
    m_answering = false;
    m_lastWasFramed = false;
    m_commandCount = 0;
    m_dropWaits = 0;
}

void ReplyScheduler::take(const QList<LineReader::Line> &lines)
{
    m_waitingLines.append(lines);
    answerWaitingLines();
}

void ReplyScheduler::answerWaitingLines()
{
    while (!m_answering && !m_waitingLines.isEmpty() && m_line.isOpen()) {
        const LineReader::Line line = m_waitingLines.takeFirst();
        const std::optional<SimReply> reply =
            m_answerer ? m_answerer(line) : std::optional<SimReply>();
        if (!line.text.isEmpty()) {
            ++m_commandCount;
            m_lastWasFramed = false;
        }
        if (reply) {
            send(*reply, false);
            m_answering = true;
            writePieces();
        } else if (dropDue()) {
            m_answering = true; // the hang-up goes the way of a reply's end
            m_gapTimer.start(0);
        }
    }
}

void ReplyScheduler::interject(const QByteArray &text)
{
    send({text}, true);
    writePieces();
}

void ReplyScheduler::send(const SimReply &reply, bool unasked)
{
    QByteArray bytes = reply.text;
    if (m_options.crOnlyLineEnds && !reply.framed)
        bytes.replace("\r\n", "\r");
    if (m_options.trailingText && !unasked)
        bytes += m_options.crOnlyLineEnds ? "OK\r" : "OK\r\n";

    int firstDelay = 0;
    if (m_options.noiseLines && !unasked) {
        QByteArray noise = modemLines[m_random.bounded(int(std::size(modemLines)))];
        if (m_options.crOnlyLineEnds)
            noise.replace("\r\n", "\r");
        m_pieces.append({noise, 0});
        // Its own read on the tool's side, so the noise stands between two replies.
        firstDelay = std::max(1, m_options.replyGapMs);
    }
    if (m_options.chunkMaxBytes > 0) {
        for (qsizetype at = 0; at < bytes.size();) {
            const int size = 1 + m_random.bounded(m_options.chunkMaxBytes);
            const int delay =
                at == 0 ? firstDelay : int(m_random.bounded(m_options.chunkMaxDelayMs + 1));
            m_pieces.append({bytes.mid(at, size), delay});
            at += size;
        }
    } else {
        m_pieces.append({bytes, firstDelay});
    }
    m_lastWasFramed = reply.framed && !m_options.trailingText;
}

// Writes queued pieces until one has to wait; once all are out, the reply gap starts.
void ReplyScheduler::writePieces()
{
    while (!m_pieces.isEmpty()) {
        if (m_pieces.first().delayMs > 0) {
            if (!m_pieceTimer.isActive())
                m_pieceTimer.start(m_pieces.first().delayMs);
            return;
        }
        if (!m_line.write(m_pieces.takeFirst().bytes)) {
            m_pieces.clear();
            return;
        }
    }
    if (m_answering && !m_gapTimer.isActive())
        m_gapTimer.start(m_options.replyGapMs);
}

void ReplyScheduler::replyGapElapsed()
{
    // A hang-up discards what the tool has not read yet, so the last answers wait for it (or
    // for a tool that stopped reading, a while).
    if (dropDue() && m_line.pendingBytes() + m_line.unreadBytes() > 0 && m_dropWaits++ < 200) {
        m_gapTimer.start(10);
        return;
    }
    // The next answer waits until the tool has read a framed reply: the tool knows a reply
    // only by how its console ends, so one that shared a read with the next answer would be
    // lost to it, and on a loaded machine a gap of a few milliseconds is no gap.
    if (m_lastWasFramed && m_line.pendingBytes() + m_line.unreadBytes() > 0 &&
        m_framedWaits++ < 1000) {
        m_gapTimer.start(5);
        return;
    }
    m_framedWaits = 0;
    m_answering = false;
    if (dropDue())
        drop();
    else
        answerWaitingLines();
}

bool ReplyScheduler::dropDue() const
{
    return m_options.dropAfterCommands > 0 && m_commandCount >= m_options.dropAfterCommands &&
           m_line.isOpen();
}

void ReplyScheduler::drop()
{
    m_line.hangUp();
    m_waitingLines.clear();
    m_pieces.clear();
    m_pieceTimer.stop();
    m_gapTimer.stop();
    m_answering = false;
    emit hungUp();
}
