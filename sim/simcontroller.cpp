// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "simcontroller.h"

// Joins the parts of the simulated controller and runs its power cycle. Bytes from the line pass
// through the line reader into the reply scheduler, which calls back here for each answer; the
// callback announces the line before the model answers it. A hang-up stops the flood and switches
// the model off until start() is called again.
SimController::SimController(const SimOptions &options, QObject *parent)
    : QObject(parent), m_options(options),
      m_random(options.seed ? options.seed : QRandomGenerator::global()->generate()),
      m_model(m_options, m_random), m_replies(m_options, m_line, m_random),
      m_flood(m_options, m_line, m_random, m_model, m_replies)
{
    connect(&m_line, &PseudoTerminal::received, this, &SimController::receive);
    m_replies.setAnswerer([this](const LineReader::Line &line) {
        emit commandReceived(line.text);
        return m_model.answer(line);
    });
    connect(&m_replies, &ReplyScheduler::hungUp, this, &SimController::hungUp);
    connect(&m_model, &ControllerModel::valuesDue, this, &SimController::printValues);
    connect(&m_flood, &FloodGenerator::finished, this, &SimController::floodFinished);
}

SimController::~SimController() = default;

bool SimController::start(QString *error)
{
    if (m_line.isOpen())
        return true;
    // A failed open returns before the resets below, so reader, replies and model keep their
    // state.
    if (!m_line.open(error))
        return false;
    m_reader.clear();
    m_replies.reset();
    m_model.switchOn();
    return true;
}

void SimController::receive(const QByteArray &data)
{
    emit bytesReceived(data);
    m_replies.take(m_reader.feed(data));
}

// The periodic print of "adcprint=". It holds back while a reply is leaving and right after a
// framed reply.
void SimController::printValues()
{
    if (!m_line.isOpen() || !m_model.isUnlocked() || !m_replies.mayInterject())
        return;
    m_replies.interject(m_model.valuesLine(m_model.adcprintMode()) + "\r\n");
}

void SimController::hungUp()
{
    m_flood.stop();
    m_model.switchOff();
    // Emitted last, so a slot that calls start() directly is not followed by the switchOff()
    // above.
    emit lineDropped();
}
