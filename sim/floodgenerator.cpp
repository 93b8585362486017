// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "floodgenerator.h"

#include "controllermodel.h"
#include "modemlines.h"
#include "pseudoterminal.h"
#include "replyscheduler.h"

#include <QRandomGenerator>

#include <algorithm>
#include <iterator>

FloodGenerator::FloodGenerator(const SimOptions &options, PseudoTerminal &line,
                               QRandomGenerator &random, const ControllerModel &model,
                               const ReplyScheduler &replies, QObject *parent)
    : QObject(parent), m_options(options), m_line(line), m_random(random), m_model(model),
      m_replies(replies)
{
    // One write per pass of the event loop while the line takes it; when the tool falls
    // behind, the line's drained() starts it again.
    connect(&m_timer, &QTimer::timeout, this, &FloodGenerator::step);
    connect(&m_line, &PseudoTerminal::drained, this, [this] {
        if (m_remaining > 0 && !m_timer.isActive())
            m_timer.start(m_intervalMs);
    });
}

void FloodGenerator::start(qint64 bytes, int maxChunk, int intervalMs, Content content)
{
    m_content = content;
    m_blocks = 0;
    m_remaining = std::max<qint64>(bytes, 0);
    m_maxChunk = std::max(maxChunk, 1);
    m_intervalMs = std::max(intervalMs, 0);
    m_text.clear();
    if (m_remaining > 0)
        m_timer.start(m_intervalMs);
    else
        m_timer.stop();
}

void FloodGenerator::stop()
{
    m_timer.stop();
    m_remaining = 0;
}

QByteArray FloodGenerator::allBytesBlock(qint64 n)
{
    QByteArray block(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        block[b] = char(b);
    block.append(QByteArray(int(n % 300) + 1, '\xff'));
    return block;
}

QByteArray FloodGenerator::nextLine()
{
    static const char *const smsTexts[] = {
        "Alarm: temperatura w kotłowni powyżej progu",
        "Zanik napięcia zasilania, praca na akumulatorze",
        "Otwarto drzwi wejściowe (strefa 2)",
        "Przywrócono zasilanie sieciowe",
    };
    QByteArray line;
    switch (m_random.bounded(6)) {
    case 0:
        line = modemLines[m_random.bounded(int(std::size(modemLines)))];
        line.chop(2);
        break;
    case 1:
        line = "SMS do " + m_model.number(1 + m_random.bounded(2)) + ": " +
               smsTexts[m_random.bounded(int(std::size(smsTexts)))];
        break;
    default: // a value print, in any of the three modes
        line = m_model.valuesLine(ControllerModel::PrintConverted + m_random.bounded(3));
        break;
    }
    return line + (m_options.crOnlyLineEnds ? "\r" : "\r\n");
}

void FloodGenerator::step()
{
    if (m_remaining <= 0 || !m_line.isOpen()) {
        m_timer.stop();
        return;
    }
    // A reply and its gap go first; the timer keeps polling through the short gap.
    if (m_replies.isBusy())
        return;
    // The tool is behind: the drained() signal starts the flood again.
    if (m_line.pendingBytes() > 0) {
        m_timer.stop();
        return;
    }
    const qint64 size = std::min<qint64>(1 + m_random.bounded(m_maxChunk), m_remaining);
    while (m_text.size() < size)
        m_text += m_content == Content::AllBytes ? allBytesBlock(m_blocks++) : nextLine();
    const QByteArray chunk = m_text.first(size);
    m_text.remove(0, size);
    m_remaining -= size;
    if (m_remaining == 0) {
        m_timer.stop();
        m_text.clear();
    }
    m_line.write(chunk);
    if (m_remaining == 0)
        emit finished();
}
