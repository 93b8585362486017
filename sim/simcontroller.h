#pragma once

#include "linereader.h"
#include "pseudoterminal.h"
#include "simoptions.h"
#include "simsettings.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

#include <array>
#include <vector>

// A stand-in for the Quellnode controller on a pseudo-terminal. The tool opens devicePath()
// as its serial port; every line it sends is answered from the state held here, the way the
// controller does: locked until the authorization code is given, then free text answers, and
// the three framed replies (settings dump, input reading, number list) that the tool parses.
//
// Incoming lines wait in a queue and are answered one at a time, each answer leaving the line
// completely (and replyGapMs passing) before the next command is looked at, so replies reach
// the tool as separate reads. Nothing is written after a framed reply until the next command
// arrives. Runs in the thread that creates it; it never blocks, so it can share a thread with
// the tool under test.
class SimController : public QObject
{
    Q_OBJECT

public:
    static constexpr int outputCount = 5;     // OUT0 .. OUT4
    static constexpr int inputCount = 4;      // INP1D .. INP4D
    static constexpr int dsCount = 8;         // DS18B20 sensors
    static constexpr int numberSlots = 8;     // phone-number slots 1 .. 8
    static constexpr int numberCapacity = 20; // bytes kept of a phone number

    explicit SimController(const SimOptions &options = {}, QObject *parent = nullptr);
    ~SimController() override;

    // Opens the pseudo-terminal. Calling it again after the line was dropped opens a new one
    // (a new devicePath()) and powers the controller up again: locked unless startUnlocked,
    // measured values back at rest; settings and numbers are kept.
    bool start(QString *error = nullptr);
    QString devicePath() const { return m_line.slavePath(); }
    PseudoTerminal &line() { return m_line; }
    const SimOptions &options() const { return m_options; }

    bool isUnlocked() const { return m_unlocked; }
    void setUnlocked(bool unlocked);
    QByteArray code() const { return m_code; }

    QByteArray setting(SimSettings::Field field) const { return m_settings.value(field); }
    void setSetting(SimSettings::Field field, QByteArrayView text);
    bool output(int index) const { return m_outputs.at(index); }
    void setOutput(int index, bool on) { m_outputs.at(index) = on; }
    bool input(int index) const { return m_inputs.at(index); }
    void setInput(int index, bool high) { m_inputs.at(index) = high; }
    // slot counts from 1; an empty slot is an empty text.
    QByteArray number(int slot) const { return m_numbers.at(slot - 1); }
    void setNumber(int slot, QByteArrayView text);
    int adcprintMode() const { return m_adcprintMode; }
    int pulseCount() const { return m_pulseCount; }
    // Non-empty lines answered since start(), code attempts included.
    int commandCount() const { return m_commandCount; }

    // The framed replies as they would be sent now.
    QByteArray settingsDump() const;
    QByteArray inputReading() const;
    QByteArray numberList() const;
    // The 29 items of the input reading, before framing.
    QList<QByteArray> readingItems() const;

    // The code prompt; the tool recognises it by its last four bytes.
    static QByteArray prompt() { return QByteArrayLiteral("Podaj kod autoryzacji:----"); }

    // For soak tests: streams `bytes` bytes of plausible controller output (value prints,
    // modem lines, logged SMS texts with Polish letters) in writes of 1 to maxChunk bytes,
    // from the event loop and no faster than the tool reads. Answers still go out between
    // the writes, and nothing of the flood follows a reply until its gap has passed, so a
    // framed reply can still end what the tool has received. The text holds none of the
    // framed replies' markers and no run of hyphens, so the flood alone is never a reply.
    // Starting a new flood replaces what is left of the last one.
    void flood(qint64 bytes, int maxChunk = 4096);
    qint64 floodRemaining() const { return m_floodRemaining; }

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
    struct Reply
    {
        QByteArray text;
        bool framed = false;
    };
    struct Command;
    using Handler = Reply (SimController::*)(const Command &row, const QByteArray &arg);
    struct Command
    {
        const char *text;
        bool prefix; // text is followed by an argument
        Handler handler;
        int param; // a setting field, an index or a value, as the handler needs
    };
    struct Piece
    {
        QByteArray bytes;
        int delayMs;
    };
    static const std::vector<Command> &commands();
    const Command *findCommand(const QByteArray &line, QByteArray *arg) const;

    void receive(const QByteArray &data);
    void answerWaitingLines();
    bool answerLine(const QByteArray &line);
    void send(const Reply &reply, bool spontaneous = false);
    void writePieces();
    void replyGapElapsed();
    void drift();
    QByteArray valuesLine(int mode) const;
    void printValues();
    void floodStep();
    QByteArray floodLine();
    void powerOn(bool unlocked);
    void factoryReset();
    void restart();
    bool dropDue() const;
    void drop();

    // Handlers of the command table.
    Reply queryField(const Command &row, const QByteArray &arg);
    Reply setField(const Command &row, const QByteArray &arg);
    Reply setSwitch(const Command &row, const QByteArray &arg);
    Reply setCode(const Command &row, const QByteArray &arg);
    Reply version(const Command &row, const QByteArray &arg);
    Reply help(const Command &row, const QByteArray &arg);
    Reply uptime(const Command &row, const QByteArray &arg);
    Reply measuredValue(const Command &row, const QByteArray &arg);
    Reply dsRead(const Command &row, const QByteArray &arg);
    Reply digitalInputs(const Command &row, const QByteArray &arg);
    Reply outputStates(const Command &row, const QByteArray &arg);
    Reply signalQuality(const Command &row, const QByteArray &arg);
    Reply pulseCounter(const Command &row, const QByteArray &arg);
    Reply inputList(const Command &row, const QByteArray &arg);
    Reply adcprint(const Command &row, const QByteArray &arg);
    Reply switchOutput(const Command &row, const QByteArray &arg);
    Reply reboot(const Command &row, const QByteArray &arg);
    Reply pulseCounting(const Command &row, const QByteArray &arg);
    Reply notificationText(const Command &row, const QByteArray &arg);
    Reply inputLevels(const Command &row, const QByteArray &arg);
    Reply monitoring(const Command &row, const QByteArray &arg);
    Reply setNumberCommand(const Command &row, const QByteArray &arg);
    Reply callReaction(const Command &row, const QByteArray &arg);
    Reply factoryResetFlag(const Command &row, const QByteArray &arg);
    Reply factoryResetNow(const Command &row, const QByteArray &arg);
    Reply restartCommand(const Command &row, const QByteArray &arg);
    Reply gprs(const Command &row, const QByteArray &arg);
    Reply httpSend(const Command &row, const QByteArray &arg);
    Reply ussd(const Command &row, const QByteArray &arg);
    Reply upgrade(const Command &row, const QByteArray &arg);
    Reply settingsDumpReply(const Command &row, const QByteArray &arg);
    Reply inputReadingReply(const Command &row, const QByteArray &arg);
    Reply numberListReply(const Command &row, const QByteArray &arg);

    SimOptions m_options;
    PseudoTerminal m_line;
    LineReader m_reader;
    QRandomGenerator m_random;
    QElapsedTimer m_sinceStart;

    // Controller state.
    SimSettings m_settings;
    QByteArray m_code;
    bool m_unlocked = false;
    bool m_codeAsked = false; // a prompt was shown, so the next line is a code attempt
    std::array<bool, outputCount> m_outputs{};
    std::array<bool, inputCount> m_inputs{};
    std::array<QByteArray, numberSlots> m_numbers;
    // Raw 12-bit ADC values: VIN, PT1000, INP1A, INP2A, INP3A.
    std::array<int, 5> m_adc{};
    int m_dhtTemperature = 0;        // tenths of a degree
    int m_dhtHumidity = 0;           // tenths of a percent
    std::array<int, dsCount> m_ds{}; // tenths of a degree; absent sensors are not reported
    std::array<bool, dsCount> m_dsPresent{};
    int m_signal = 18;
    int m_pulseCount = 0;
    int m_adcprintMode = 0;
    bool m_gprsUp = false;
    bool m_resetOnRestart = false;
    // A multi-line notification text in progress: lines that are no command belong to it.
    int m_textInProgress = -1;

    // Line handling.
    QList<QByteArray> m_waitingLines;
    QList<Piece> m_pieces;
    bool m_answering = false;     // a reply is leaving or its gap is running
    bool m_lastWasFramed = false; // the last thing sent was a framed reply
    int m_commandCount = 0;
    int m_dropWaits = 0;
    QTimer m_pieceTimer;
    QTimer m_gapTimer;
    QTimer m_driftTimer;
    QTimer m_adcprintTimer;

    // The flood: bytes still to send, the largest write, generated text not yet sent.
    qint64 m_floodRemaining = 0;
    int m_floodMaxChunk = 1;
    QByteArray m_floodText;
    QTimer m_floodTimer;
};
