// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "controllermodel.h"
#include "floodgenerator.h"
#include "linereader.h"
#include "pseudoterminal.h"
#include "replyscheduler.h"
#include "simoptions.h"
#include "simsettings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QRandomGenerator>

// A stand-in for the Quellnode controller on a pseudo-terminal. The tool opens devicePath()
// as its serial port; every line it sends is answered the way the controller does: locked
// until the authorization code is given, then free text answers, and the three framed replies
// (settings dump, input reading, number list) that the tool parses.
//
// The work is split by job: bytes from the line are cut into lines (LineReader), the reply
// scheduler queues them and sends each answer with the configured faults (ReplyScheduler),
// the controller model holds the state and answers each line (ControllerModel), and the flood
// generator streams unasked output for soak tests (FloodGenerator). Nothing is written after a
// framed reply until the next command arrives. Runs in the thread that creates it; it never
// blocks, so it can share a thread with the tool under test.
class SimController : public QObject
{
    Q_OBJECT

public:
    static constexpr int outputCount = ControllerModel::outputCount;
    static constexpr int inputCount = ControllerModel::inputCount;
    static constexpr int dsCount = ControllerModel::dsCount;
    static constexpr int numberSlots = ControllerModel::numberSlots;
    static constexpr int numberCapacity = ControllerModel::numberCapacity;
    using ReadingItem = ControllerModel::ReadingItem;

    explicit SimController(const SimOptions &options = {}, QObject *parent = nullptr);
    ~SimController() override;

    // Opens the pseudo-terminal. Calling it again after the line was dropped opens a new one
    // (a new devicePath()) and powers the controller up again: locked unless startUnlocked,
    // measured values back at rest; settings and numbers are kept.
    bool start(QString *error = nullptr);
    QString devicePath() const { return m_line.slavePath(); }
    PseudoTerminal &line() { return m_line; }
    const SimOptions &options() const { return m_options; }

    bool isUnlocked() const { return m_model.isUnlocked(); }
    void setUnlocked(bool unlocked) { m_model.setUnlocked(unlocked); }
    QByteArray code() const { return m_model.code(); }

    QByteArray setting(SimSettings::Field field) const { return m_model.setting(field); }
    void setSetting(SimSettings::Field field, QByteArrayView text)
    {
        m_model.setSetting(field, text);
    }
    bool output(int index) const { return m_model.output(index); }
    void setOutput(int index, bool on) { m_model.setOutput(index, on); }
    bool input(int index) const { return m_model.input(index); }
    void setInput(int index, bool high) { m_model.setInput(index, high); }
    // slot counts from 1; an empty slot is an empty text.
    QByteArray number(int slot) const { return m_model.number(slot); }
    void setNumber(int slot, QByteArrayView text) { m_model.setNumber(slot, text); }
    int adcprintMode() const { return m_model.adcprintMode(); }
    int pulseCount() const { return m_model.pulseCount(); }
    // Non-empty lines answered since start(), code attempts included.
    int commandCount() const { return m_replies.commandCount(); }

    // The framed replies as they would be sent now.
    QByteArray settingsDump() const { return m_model.settingsDump(); }
    QByteArray inputReading() const { return m_model.inputReading(); }
    QByteArray numberList() const { return m_model.numberList(); }
    // The 29 items of the input reading, before framing, in ReadingItem order.
    QList<QByteArray> readingItems() const { return m_model.readingItems(); }

    // The code prompt; the tool recognises it by its last four bytes.
    static QByteArray prompt() { return ControllerModel::prompt(); }

    // Whether the line, without its line end, is a command of the controller's command table
    // (an exact command, or a command word followed by its argument, valid or not). The table
    // is the simulator's own, so a command the tool spells differently shows up here.
    static bool knows(QByteArrayView line) { return ControllerModel::knows(line); }

    // For soak tests: streams `bytes` bytes of plausible controller output in writes of 1 to
    // maxChunk bytes (see FloodGenerator), at most one write every intervalMs when that is not
    // zero. Starting a new flood replaces what is left of the last one.
    void flood(qint64 bytes, int maxChunk = 4096, int intervalMs = 0)
    {
        m_flood.start(bytes, maxChunk, intervalMs);
    }
    // The same with every byte value, 0xFF runs included (FloodGenerator::allBytesBlock), for
    // transports that must carry the bytes exactly.
    void floodAllBytes(qint64 bytes, int maxChunk = 4096)
    {
        m_flood.start(bytes, maxChunk, 0, FloodGenerator::Content::AllBytes);
    }
    qint64 floodRemaining() const { return m_flood.remaining(); }

signals:
    // Every byte from the tool, as it arrived, before it is split into lines.
    void bytesReceived(const QByteArray &data);
    // Every complete line from the tool, empty ones included, just before it is answered.
    // isUnlocked() tells at that moment whether it is taken as a code attempt.
    void commandReceived(const QByteArray &line);
    // The controller hung up (the dropAfterCommands fault).
    void lineDropped();
    // The last byte of a flood() has been written, or queued while the tool catches up.
    void floodFinished();

private:
    void receive(const QByteArray &data);
    void printValues();
    void hungUp();

    const SimOptions m_options;
    QRandomGenerator m_random; // one generator for drift, faults and flood, so a seed repeats
    PseudoTerminal m_line;
    LineReader m_reader;
    ControllerModel m_model;
    ReplyScheduler m_replies;
    FloodGenerator m_flood;
};
