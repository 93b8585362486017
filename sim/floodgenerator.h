// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "simoptions.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

class ControllerModel;
class PseudoTerminal;
class QRandomGenerator;
class ReplyScheduler;

// For soak tests: streams plausible controller output (value prints, modem lines, logged SMS
// texts with Polish letters) in writes of 1 to maxChunk bytes, from the event loop and no
// faster than the tool reads. Answers still go out between the writes, and nothing of the
// flood follows a reply until its gap has passed, so a framed reply can still end what the
// tool has received. The text holds none of the framed replies' markers and no run of
// hyphens, so the flood alone is never a reply.
class FloodGenerator : public QObject
{
    Q_OBJECT

public:
    FloodGenerator(const SimOptions &options, PseudoTerminal &line, QRandomGenerator &random,
                   const ControllerModel &model, const ReplyScheduler &replies,
                   QObject *parent = nullptr);

    enum class Content
    {
        Text,    // what the controller prints
        AllBytes // for byte-exact transports: see allBytesBlock()
    };

    // Starting a new flood replaces what is left of the last one. With intervalMs > 0 one
    // write leaves every intervalMs at most: a controller that talks steadily on its own
    // rather than a flood.
    void start(qint64 bytes, int maxChunk, int intervalMs = 0, Content content = Content::Text);
    // Block n of an AllBytes flood: every byte value 0 to 255 in order, then a run of 1 to 300
    // bytes 0xFF (the byte Telnet escapes), longer from block to block. It holds no run of
    // hyphens and none of the framed replies' markers, so it never looks like a reply.
    static QByteArray allBytesBlock(qint64 n);
    void stop();
    qint64 remaining() const { return m_remaining; }

signals:
    // The last byte has been written, or queued while the tool catches up.
    void finished();

private:
    void step();
    QByteArray nextLine();

    const SimOptions m_options;
    PseudoTerminal &m_line;
    QRandomGenerator &m_random;
    const ControllerModel &m_model;
    const ReplyScheduler &m_replies;

    // Bytes still to send, the largest write, generated text not yet sent.
    qint64 m_remaining = 0;
    int m_maxChunk = 1;
    int m_intervalMs = 0;
    Content m_content = Content::Text;
    qint64 m_blocks = 0;
    QByteArray m_text;
    QTimer m_timer;
};
