// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "linereader.h"
#include "simoptions.h"
#include "simreply.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>

class PseudoTerminal;
class QRandomGenerator;

// When and how the controller's answers leave the line. Incoming lines wait in a queue and are
// answered one at a time, each answer leaving the line completely (and the reply gap passing)
// before the next line is looked at, so replies reach the tool as separate reads. The fault
// modes of SimOptions are applied here: pieces with pauses, a modem line before the reply,
// CR-only line ends, a trailing "OK", and the hang-up after a number of commands.
class ReplyScheduler : public QObject
{
    Q_OBJECT

public:
    // Answers one line; nothing when the line gets no answer.
    using Answerer = std::function<std::optional<SimReply>(const LineReader::Line &line)>;

    ReplyScheduler(const SimOptions &options, PseudoTerminal &line, QRandomGenerator &random,
                   QObject *parent = nullptr);

    void setAnswerer(Answerer answerer) { m_answerer = std::move(answerer); }

    // A new line: nothing waiting, nothing leaving, no command counted yet.
    void reset();
    // Queues the lines and answers as many as may be answered now.
    void take(const QList<LineReader::Line> &lines);

    // A reply is leaving or its gap is running.
    bool isBusy() const { return m_answering || !m_pieces.isEmpty(); }
    // Output nobody asked for (the periodic print) may go out now: nothing is leaving, and the
    // last thing sent was no framed reply, which must stay the last thing the tool has.
    bool mayInterject() const { return !isBusy() && !m_lastWasFramed; }
    // Sends output nobody asked for; the faults that stand in for a reply are left out.
    void interject(const QByteArray &text);

    // Non-empty lines answered since reset(), code attempts included.
    int commandCount() const { return m_commandCount; }

signals:
    // The line was hung up after the dropAfterCommands-th command.
    void hungUp();

private:
    struct Piece
    {
        QByteArray bytes;
        int delayMs;
    };

    void answerWaitingLines();
    void send(const SimReply &reply, bool unasked);
    void writePieces();
    void replyGapElapsed();
    bool dropDue() const;
    void drop();

    const SimOptions m_options;
    PseudoTerminal &m_line;
    QRandomGenerator &m_random;
    Answerer m_answerer;

    QList<LineReader::Line> m_waitingLines;
    QList<Piece> m_pieces;
    bool m_answering = false;     // a reply is leaving or its gap is running
    bool m_lastWasFramed = false; // the last thing sent was a framed reply
    int m_commandCount = 0;
    int m_dropWaits = 0;
    int m_framedWaits = 0; // gap ticks spent waiting for the tool to read a framed reply
    QTimer m_pieceTimer;
    QTimer m_gapTimer;
};
