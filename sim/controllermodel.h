// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "linereader.h"
#include "simoptions.h"
#include "simreply.h"
#include "simsettings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <array>
#include <optional>
#include <vector>

class QRandomGenerator;

// What the controller knows and how it answers: the login, the 42 settings, the outputs,
// inputs, phone numbers and measured values, and the command table with one handler per
// command. It answers one line at a time with the text to send; when and how that text
// leaves is the reply scheduler's business, so nothing here touches the line.
class ControllerModel : public QObject
{
    Q_OBJECT

public:
    static constexpr int outputCount = 5;     // OUT0 .. OUT4
    static constexpr int inputCount = 4;      // INP1D .. INP4D
    static constexpr int analogCount = 5;     // ADC channels: VIN, PT1000, INP1A .. INP3A
    static constexpr int dsCount = 8;         // DS18B20 sensors
    static constexpr int numberSlots = 8;     // phone-number slots 1 .. 8
    static constexpr int numberCapacity = 20; // bytes kept of a phone number

    // The items of the input reading ("inpread"), in the order the tool reads them.
    enum ReadingItem
    {
        VinAdc, // raw 12-bit values, one per ADC channel
        Pt1000Adc,
        Inp1aAdc,
        Inp2aAdc,
        Inp3aAdc,
        Vin, // hundredths of a volt
        Pt1000,
        Inp1a,
        Inp2a,
        Inp3a,
        DhtTemperature, // tenths of a degree
        DhtHumidity,    // tenths of a percent
        Ds1,            // DS1 .. DS8 in tenths of a degree, empty when absent
        Inp1d = Ds1 + dsCount,
        Out0 = Inp1d + inputCount,
        ReadingItemCount = Out0 + outputCount
    };

    // The periodic print that "adcprint=" switches on.
    enum PrintMode
    {
        PrintOff,
        PrintConverted, // VIN .. INP3A converted, then DHT
        PrintRaw,       // the raw ADC values
        PrintDs,        // the DS18B20 sensors
    };

    ControllerModel(const SimOptions &options, QRandomGenerator &random, QObject *parent = nullptr);

    // A new line: the power cycle, then the measured values start drifting.
    void switchOn();
    // The line is gone: nothing runs on its own any more.
    void switchOff();

    // Answers one complete line from the tool: the reply, or nothing when the line gets none
    // (an empty line, a further line of a notification text).
    std::optional<SimReply> answer(const LineReader::Line &line);

    // Whether the command table holds the line, as an exact command or as a prefix followed by
    // an argument. Whether the argument is valid does not matter.
    static bool knows(QByteArrayView line);

    // The code prompt; the tool recognises it by its last four bytes.
    static QByteArray prompt() { return QByteArrayLiteral("Podaj kod autoryzacji:----"); }

    bool isUnlocked() const { return m_unlocked; }
    void setUnlocked(bool unlocked);
    QByteArray code() const { return m_code; }

    QByteArray setting(SimSettings::Field field) const { return m_settings.value(field); }
    void setSetting(SimSettings::Field field, QByteArrayView text);
    bool output(int index) const { return m_outputs.at(index); }
    void setOutput(int index, bool on) { m_outputs.at(index) = on; }
    bool input(int index) const { return m_inputs.at(index); }
    void setInput(int index, bool high) { m_inputs.at(index) = high; }
    QByteArray number(int slot) const { return m_numbers.at(slot - 1); }
    void setNumber(int slot, QByteArrayView text);
    int adcprintMode() const { return m_adcprintMode; }
    int pulseCount() const { return m_pulseCount; }

    QByteArray settingsDump() const;
    QByteArray inputReading() const;
    QByteArray numberList() const;
    QList<QByteArray> readingItems() const;
    // One line of the periodic print in the given mode, without its line end.
    QByteArray valuesLine(int mode) const;

signals:
    // The periodic print switched on by "adcprint=" is due.
    void valuesDue();

private:
    enum AdcChannel
    {
        AdcVin,
        AdcPt1000,
        AdcInp1a,
        AdcInp2a,
        AdcInp3a,
    };

    struct Command;
    using Handler = SimReply (ControllerModel::*)(const Command &row, const QByteArray &arg);
    struct Command
    {
        const char *text;
        bool prefix; // text is followed by an argument
        Handler handler;
        int param; // a setting field, a reading item or a value, as the handler needs
    };
    static const std::vector<Command> &commands();
    static const Command *findCommand(QByteArrayView line, QByteArray *arg);

    SimReply login(const QByteArray &line);
    void powerOn(bool unlocked);
    void factoryReset();
    void restart();
    void drift();
    bool inputFlag(SimSettings::Field list, int input) const;
    SimReply storeNotification(SimSettings::Field field, const QByteArray &text);

    // Handlers of the command table.
    SimReply queryField(const Command &row, const QByteArray &arg);
    SimReply setField(const Command &row, const QByteArray &arg);
    SimReply setSwitch(const Command &row, const QByteArray &arg);
    SimReply setCode(const Command &row, const QByteArray &arg);
    SimReply version(const Command &row, const QByteArray &arg);
    SimReply help(const Command &row, const QByteArray &arg);
    SimReply uptime(const Command &row, const QByteArray &arg);
    SimReply measuredValue(const Command &row, const QByteArray &arg);
    SimReply dsRead(const Command &row, const QByteArray &arg);
    SimReply digitalInputs(const Command &row, const QByteArray &arg);
    SimReply outputStates(const Command &row, const QByteArray &arg);
    SimReply signalQuality(const Command &row, const QByteArray &arg);
    SimReply pulseCounter(const Command &row, const QByteArray &arg);
    SimReply inputList(const Command &row, const QByteArray &arg);
    SimReply adcprint(const Command &row, const QByteArray &arg);
    SimReply switchOutput(const Command &row, const QByteArray &arg);
    SimReply reboot(const Command &row, const QByteArray &arg);
    SimReply pulseCounting(const Command &row, const QByteArray &arg);
    SimReply analogNotification(const Command &row, const QByteArray &arg);
    SimReply inputNotification(const Command &row, const QByteArray &arg);
    SimReply inputLevels(const Command &row, const QByteArray &arg);
    SimReply monitoring(const Command &row, const QByteArray &arg);
    SimReply setNumberCommand(const Command &row, const QByteArray &arg);
    SimReply callReaction(const Command &row, const QByteArray &arg);
    SimReply factoryResetFlag(const Command &row, const QByteArray &arg);
    SimReply factoryResetNow(const Command &row, const QByteArray &arg);
    SimReply restartCommand(const Command &row, const QByteArray &arg);
    SimReply gprs(const Command &row, const QByteArray &arg);
    SimReply httpSend(const Command &row, const QByteArray &arg);
    SimReply ussd(const Command &row, const QByteArray &arg);
    SimReply upgrade(const Command &row, const QByteArray &arg);
    SimReply settingsDumpReply(const Command &row, const QByteArray &arg);
    SimReply inputReadingReply(const Command &row, const QByteArray &arg);
    SimReply numberListReply(const Command &row, const QByteArray &arg);

    const SimOptions m_options;
    QRandomGenerator &m_random;
    QElapsedTimer m_sinceStart;

    SimSettings m_settings;
    QByteArray m_code;
    bool m_unlocked = false;
    bool m_codeAsked = false; // a prompt was shown, so the next line is a code attempt
    std::array<bool, outputCount> m_outputs{};
    std::array<bool, inputCount> m_inputs{};
    std::array<QByteArray, numberSlots> m_numbers;
    std::array<int, analogCount> m_adc{}; // raw 12-bit values, by AdcChannel
    int m_dhtTemperature = 0;             // tenths of a degree
    int m_dhtHumidity = 0;                // tenths of a percent
    std::array<int, dsCount> m_ds{};      // tenths of a degree; absent sensors are not reported
    std::array<bool, dsCount> m_dsPresent{};
    int m_signal = 18;
    int m_pulseCount = 0;
    int m_adcprintMode = PrintOff;
    bool m_gprsUp = false;
    bool m_resetOnRestart = false;
    // The notification text whose command came last: the lines the tool wrote together with
    // that command still belong to it.
    std::optional<SimSettings::Field> m_textInProgress;

    QTimer m_driftTimer;
    QTimer m_adcprintTimer;
};
