// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controllermodel.h"

#include <QRandomGenerator>

#include <algorithm>
#include <utility>

using Field = SimSettings::Field;

namespace {

// The ASCII record separator, a control character, so commas and colons inside a value do not
// split an item.
constexpr char itemSeparator = '\x1e';

// The notification texts of "desanalog=": per analog input (VIN, PT1000, INP1A .. INP3A) the
// text for rising above and for falling below the threshold.
constexpr Field analogTexts[][2] = {
    {Field::VIN_UP, Field::VIN_DOWN},           {Field::PT100DES_UP, Field::PT100DES_DOWN},
    {Field::INP1ADES_UP, Field::INP1ADES_DOWN}, {Field::INP2ADES_UP, Field::INP2ADES_DOWN},
    {Field::INP3ADES_UP, Field::INP3ADES_DOWN},
};
// analogNotification() uses the command's two numbers directly as row and column, so the rows must
// keep the order of the inputs. An input added without its texts stops the build here.
static_assert(std::size(analogTexts) == ControllerModel::analogCount);

// The notification texts of "desinpd=": per logic input the text for going high and low.
constexpr Field inputTexts[][2] = {
    {Field::INPD1DES_H, Field::INPD1DES_L},
    {Field::INPD2DES_H, Field::INPD2DES_L},
    {Field::INPD3DES_H, Field::INPD3DES_L},
    {Field::INPD4DES_H, Field::INPD4DES_L},
};
// Rows count from 0 but "desinpd=" counts its inputs from 1, so inputNotification() subtracts one.
static_assert(std::size(inputTexts) == ControllerModel::inputCount);

// Per logic input the flag "active on the high level", set by "upinpd=" and "downinpd=".
constexpr Field activeHighFlags[] = {
    Field::INPD1D_UPDOWN,
    Field::INPD2D_UPDOWN,
    Field::INPD3D_UPDOWN,
    Field::INPD4D_UPDOWN,
};
// Indexed from 0 for INP1D, both by inputLevels() when it sets a flag and by inputFlag() when it
// reads one.
static_assert(std::size(activeHighFlags) == ControllerModel::inputCount);

// Index 0 is slot 1 of the "number=" command. An empty text is a free slot, which frame() sends as
// a single blank.
const char *const factoryNumbers[ControllerModel::numberSlots] = {
    "+48600100200", "+48600300400", "", "+48500600700", "", "", "", "",
};

SimReply ok()
{
    return {QByteArrayLiteral("OK\r\n")};
}

// Handlers return this before they store or switch anything, so a refused command leaves settings
// and outputs as they were.
SimReply badArgument()
{
    return {QByteArrayLiteral("Bledny parametr\r\n")};
}

// "name?" answers as "name=...": the query's text without its question mark, then the value.
QByteArray key(const char *commandText)
{
    QByteArray k(commandText);
    // Texts without a question mark pass unchanged, so "vinread" answers as "vinread=...".
    if (k.endsWith('?'))
        k.chop(1);
    return k;
}

// Strict decimal, as the controller's parser takes it: digits only, at least one.
bool parseNumber(QByteArrayView text, int *value)
{
    // Six digits keep the value at 999999 or less, so the sum below cannot overflow an int. Signs
    // and blanks are refused, leading zeros are taken: "007" is 7.
    if (text.isEmpty() || text.size() > 6)
        return false;
    int v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

// "0,2,3": indices below count, at least one.
bool parseIndexList(QByteArrayView text, int count, QList<int> *indices)
{
    // Splitting an empty text gives one empty part, which parseNumber() refuses; that is what
    // demands at least one index, and it also refuses "0,,2". After a failure the list may hold
    // the indices before the bad one, so callers use it only on success. Duplicates are kept.
    indices->clear();
    for (const QByteArray &part : text.toByteArray().split(',')) {
        int index = 0;
        if (!parseNumber(part, &index) || index >= count)
            return false;
        indices->append(index);
    }
    return true;
}

// "a:c:text" with c 0 or 1: a and c, and where the text starts.
bool parseNotification(const QByteArray &arg, int *which, int *edge, qsizetype *textStart)
{
    // Only the first two colons separate: in "1:0:a:b" they are at 1 and 3, so the text starts at
    // 4 and is "a:b". The text may be empty.
    const qsizetype first = arg.indexOf(':');
    const qsizetype second = first < 0 ? -1 : arg.indexOf(':', first + 1);
    // The numbers are written as they are parsed, so on failure they may already have changed. The
    // callers then answer with badArgument() and do not use them.
    if (second < 0 || !parseNumber(arg.left(first), which) ||
        !parseNumber(arg.mid(first + 1, second - first - 1), edge) || *edge > 1)
        return false;
    *textStart = second + 1;
    return true;
}

// A framed reply: start marker, items joined by the separator, four end markers, trailer.
// An empty item goes out as a single blank, as the controller's formatter does; only the last
// item may be truly empty, when lastMayBeEmpty says so.
QByteArray frame(char start, const QList<QByteArray> &items, char end, QByteArrayView trailer,
                 bool lastMayBeEmpty)
{
    QByteArray out(1, start);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += itemSeparator;
        const bool last = i == items.size() - 1;
        // The blank keeps an empty item from vanishing between two separators. The settings dump
        // alone lets its last item stay empty, so there the end markers may follow a separator
        // directly.
        out += items[i].isEmpty() && !(last && lastMayBeEmpty) ? QByteArray(" ") : items[i];
    }
    out += QByteArray(4, end);
    out += trailer;
    return out;
}

} // namespace

// One row per command. Exact rows match the whole line; prefix rows match the line's start and
// hand the rest to the handler. The longest matching text wins, so rows need no order.
const std::vector<ControllerModel::Command> &ControllerModel::commands()
{
    using M = ControllerModel;
    // Built on the first call and kept for the whole run, so the pointers findCommand() returns
    // stay valid. What the last column means depends on the handler: a settings field, an index
    // into readingItems(), an on/off choice, or nothing. help() prints the commands in this order.
    static const std::vector<Command> table = {
        // Queries.
        {"code?", false, &M::queryField, Field::CODE},
        {"name?", false, &M::queryField, Field::NAME},
        {"pin?", false, &M::queryField, Field::PIN},
        {"time?", false, &M::queryField, Field::TIME},
        {"acnumber?", false, &M::queryField, Field::ACNUMBER},
        {"confirm?", false, &M::queryField, Field::CONFIRM},
        {"inp4con?", false, &M::queryField, Field::INP4CON},
        {"vinset?", false, &M::queryField, Field::VIN_COMPARE},
        {"vinhis?", false, &M::queryField, Field::VINHIS},
        {"gprsapn?", false, &M::queryField, Field::GPRSAPN},
        {"httpurl?", false, &M::queryField, Field::HTTPURL},
        {"httpver?", false, &M::queryField, Field::HTTPVER},
        {"httpautosend?", false, &M::queryField, Field::HTTPAUTOSEND},
        {"monitoron?", false, &M::inputList, Field::MONITOR_ONOFF},
        {"upinpd?", false, &M::inputList, Field::INPD1D_UPDOWN},
        {"version", false, &M::version, 0},
        {"help", false, &M::help, 0},
        {"uptime", false, &M::uptime, 0},
        {"vinread", false, &M::measuredValue, Vin},
        {"ptread?", false, &M::measuredValue, Pt1000},
        {"inp1aread", false, &M::measuredValue, Inp1a},
        {"inp2aread", false, &M::measuredValue, Inp2a},
        {"inp3aread", false, &M::measuredValue, Inp3a},
        {"dthtread", false, &M::measuredValue, DhtTemperature},
        {"dthhread", false, &M::measuredValue, DhtHumidity},
        {"dsread", false, &M::dsRead, 0},
        {"inpd", false, &M::digitalInputs, 0},
        {"outs", false, &M::outputStates, 0},
        {"signal", false, &M::signalQuality, 0},
        {"inp4count?", false, &M::pulseCounter, 0},
        // Framed replies.
        {"setread", false, &M::settingsDumpReply, 0},
        {"inpread", false, &M::inputReadingReply, 0},
        {"numread=", true, &M::numberListReply, 0},
        // Settings and actions.
        {"adcprint=", true, &M::adcprint, 0},
        {"on=", true, &M::switchOutput, true},
        {"off=", true, &M::switchOutput, false},
        {"reboot=", true, &M::reboot, 0},
        {"inp4con=", true, &M::pulseCounting, 0},
        {"time=", true, &M::setField, Field::TIME},
        {"vinset=", true, &M::setField, Field::VIN_COMPARE},
        {"vinhis=", true, &M::setField, Field::VINHIS},
        {"vinmon=", true, &M::setSwitch, Field::VIN_MONITOR},
        {"desanalog=", true, &M::analogNotification, 0},
        {"desinpd=", true, &M::inputNotification, 0},
        {"upinpd=", true, &M::inputLevels, true},
        {"downinpd=", true, &M::inputLevels, false},
        {"monitoron=", true, &M::monitoring, true},
        {"monitoroff=", true, &M::monitoring, false},
        {"number=", true, &M::setNumberCommand, 0},
        {"acnumber=", true, &M::setField, Field::ACNUMBER},
        {"call=", true, &M::callReaction, 0},
        {"name=", true, &M::setField, Field::NAME},
        {"code=", true, &M::setCode, 0},
        {"httpver=", true, &M::setSwitch, Field::HTTPVER},
        {"httpurl=", true, &M::setField, Field::HTTPURL},
        {"httpautosend=", true, &M::setField, Field::HTTPAUTOSEND},
        {"settingsreset=", true, &M::factoryResetFlag, 0},
        // The tool's factory-reset button sends this spelling; the controller takes it.
        {"settingsseret", false, &M::factoryResetNow, 0},
        {"restart", false, &M::restartCommand, 0},
        {"upgrade", false, &M::upgrade, 0},
        {"pin=", true, &M::setField, Field::PIN},
        {"confirm=", true, &M::setSwitch, Field::CONFIRM},
        {"gprsstart", false, &M::gprs, true},
        {"gprsstop", false, &M::gprs, false},
        {"gprsapn=", true, &M::setField, Field::GPRSAPN},
        {"httpsend", false, &M::httpSend, 0},
        {"cusd=", true, &M::ussd, 0},
    };
    return table;
}

const ControllerModel::Command *ControllerModel::findCommand(QByteArrayView line, QByteArray *arg)
{
    const Command *best = nullptr;
    // Starting below zero lets the first match win whatever its length. The comparison is strict,
    // so of two equally long matches the earlier row stays.
    qsizetype bestLength = -1;
    for (const Command &command : commands()) {
        const QByteArrayView text(command.text);
        const bool match = command.prefix ? line.startsWith(text) : line == text;
        if (match && text.size() > bestLength) {
            best = &command;
            bestLength = text.size();
        }
    }
    // Exact rows leave the argument untouched. For "on=2" the prefix is three bytes long and the
    // handler gets "2"; for a bare "on=" it gets an empty text and has to judge that itself.
    if (best && best->prefix && arg)
        *arg = line.sliced(bestLength).toByteArray();
    return best;
}

// Shares the lookup with answer(), so the two agree on what a command is. It looks at neither the
// login state nor the argument: "on=99" is known even if its handler refuses it.
bool ControllerModel::knows(QByteArrayView line)
{
    return findCommand(line, nullptr) != nullptr;
}

ControllerModel::ControllerModel(const SimOptions &options, QRandomGenerator &random,
                                 QObject *parent)
    : QObject(parent), m_options(options), m_random(random)
{
    connect(&m_driftTimer, &QTimer::timeout, this, &ControllerModel::drift);
    connect(&m_adcprintTimer, &QTimer::timeout, this, &ControllerModel::valuesDue);
    // The settings must be filled first, because powerOn() reads REMOUNTS from them. Neither call
    // starts the drift; that waits for switchOn().
    factoryReset();
    powerOn(m_options.startUnlocked);
}

void ControllerModel::switchOn()
{
    // Settings, numbers and a pending factory reset outlast switching off and on. Only restart()
    // carries out the pending reset.
    powerOn(m_options.startUnlocked);
    // An interval of zero or less leaves the measured values at rest.
    if (m_options.driftIntervalMs > 0)
        m_driftTimer.start(m_options.driftIntervalMs);
}

void ControllerModel::switchOff()
{
    // With both timers stopped, values neither drift nor get printed. The rest of the state stays
    // until powerOn() sets it at the next switchOn().
    m_driftTimer.stop();
    m_adcprintTimer.stop();
}

std::optional<SimReply> ControllerModel::answer(const LineReader::Line &line)
{
    // Taking the field out here means that each line ends a text in progress, unless the branch
    // for further lines puts it back or a notification command starts a new one.
    const std::optional<Field> text = std::exchange(m_textInProgress, std::nullopt);
    if (!m_unlocked) {
        // The tool sends a bare line end when its code dialog is cancelled; prompting again
        // would reopen the dialog at once.
        if (line.text.isEmpty())
            return std::nullopt;
        return login(line.text);
    }

    QByteArray arg;
    // The lookup comes before the check for a text's further lines, so a line that is itself a
    // command runs as one even in the same burst.
    const Command *command = findCommand(line.text, &arg);
    if (!command) {
        // The tool writes a notification text's line breaks inside its one command, so the
        // text's further lines arrive together with the command (LineReader's sameBurst). A
        // line that comes after a pause is something the tool sent later: a typo, or the bare
        // line end of a cancelled login, gets its own answer then.
        if (text && line.sameBurst) {
            // The line reader has removed the line break, so it is put back: "Door" followed by
            // "open" is stored as "Door\r\nopen". An empty line of the burst comes here too and
            // stays in the text as an empty line.
            m_settings.set(*text, m_settings.value(*text) + "\r\n" + line.text);
            m_textInProgress = text;
            // The command was answered at its first line, so further lines of the text get no
            // reply.
            return std::nullopt;
        }
        if (line.text.isEmpty())
            return std::nullopt;
        return SimReply{QByteArrayLiteral("Nieznana komenda\r\n")};
    }
    return (this->*command->handler)(*command, arg);
}

SimReply ControllerModel::login(const QByteArray &line)
{
    // The whole line must equal the code, byte for byte.
    if (line == m_code) {
        setUnlocked(true);
        return {QByteArrayLiteral("Zalogowano\r\n")};
    }
    // The flag is read before it is set: the first wrong line after locking gets only the prompt,
    // each later one "Bledny kod" and then the prompt.
    const SimReply reply{(m_codeAsked ? QByteArrayLiteral("Bledny kod\r\n") : QByteArray()) +
                         prompt()};
    m_codeAsked = true;
    return reply;
}

void ControllerModel::setUnlocked(bool unlocked)
{
    m_unlocked = unlocked;
    // Cleared in both directions, so the next locked session starts again with a plain prompt.
    m_codeAsked = false;
}

void ControllerModel::setSetting(SimSettings::Field field, QByteArrayView text)
{
    m_settings.set(field, text);
    // Login compares with m_code, so it has to follow the field. It is read back from the settings
    // so that it equals what they hold, not what was handed in.
    if (field == Field::CODE)
        m_code = m_settings.value(field);
}

void ControllerModel::setNumber(int slot, QByteArrayView text)
{
    // Slots count from 1, the array from 0. A text longer than numberCapacity is cut, not refused.
    m_numbers.at(slot - 1) =
        text.first(std::min(text.size(), qsizetype(numberCapacity))).toByteArray();
}

QByteArray ControllerModel::settingsDump() const
{
    QList<QByteArray> items;
    // Items carry no names: a value is known only by its position, which is the field's number in
    // the enumeration. Inserting a field moves all that follow it.
    for (int i = 0; i < SimSettings::FieldCount; ++i)
        items.append(m_settings.value(Field(i)));
    return frame('*', items, '#', "\r\n", true);
}

QList<QByteArray> ControllerModel::readingItems() const
{
    // Multiplying before dividing keeps the precision in whole numbers: 1422 * 3500 / 4096 is
    // 1215, the fraction dropped. The largest reading, 4095, gives 3499, and the product stays far
    // inside an int.
    const auto volts = [](int adc) { return QByteArray::number(adc * 3500 / 4096); };
    QList<QByteArray> items(ReadingItemCount);
    // The raw items must lie next to each other, in the order of m_adc, for this offset to hold.
    for (int channel = 0; channel < analogCount; ++channel)
        items[VinAdc + channel] = QByteArray::number(m_adc[channel]);
    items[Vin] = volts(m_adc[AdcVin]);
    // Whole-number division again: the power-on reading 1720 gives 215.
    items[Pt1000] = QByteArray::number(m_adc[AdcPt1000] / 8);
    items[Inp1a] = volts(m_adc[AdcInp1a]);
    items[Inp2a] = volts(m_adc[AdcInp2a]);
    items[Inp3a] = volts(m_adc[AdcInp3a]);
    items[DhtTemperature] = QByteArray::number(m_dhtTemperature);
    items[DhtHumidity] = QByteArray::number(m_dhtHumidity);
    // A sensor that is not present leaves its item empty. frame() sends that as a blank, while the
    // text replies say "brak".
    for (int i = 0; i < dsCount; ++i)
        items[Ds1 + i] = m_dsPresent[i] ? QByteArray::number(m_ds[i]) : QByteArray();
    for (int i = 0; i < inputCount; ++i)
        items[Inp1d + i] = m_inputs[i] ? "1" : "0";
    for (int i = 0; i < outputCount; ++i)
        items[Out0 + i] = m_outputs[i] ? "1" : "0";
    return items;
}

QByteArray ControllerModel::inputReading() const
{
    return frame('!', readingItems(), '@', "\r\n", false);
}

QByteArray ControllerModel::numberList() const
{
    // Unlike the other two framed replies, this one ends in two line breaks.
    return frame('^', QList<QByteArray>(m_numbers.begin(), m_numbers.end()), '&', "\r\n\r\n",
                 false);
}

QByteArray ControllerModel::valuesLine(int mode) const
{
    const QList<QByteArray> items = readingItems();
    QByteArray text;
    // The line comes back without a line break. The first two modes differ in showing converted
    // values or the raw readings behind them.
    switch (mode) {
    case PrintConverted:
        text = "VIN=" + items[Vin] + " PT1000=" + items[Pt1000] + " INP1A=" + items[Inp1a] +
               " INP2A=" + items[Inp2a] + " INP3A=" + items[Inp3a] +
               " DTHT=" + items[DhtTemperature] + " DTHH=" + items[DhtHumidity];
        break;
    case PrintRaw:
        text = "VIN=" + items[VinAdc] + " PT1000=" + items[Pt1000Adc] +
               " INP1A=" + items[Inp1aAdc] + " INP2A=" + items[Inp2aAdc] +
               " INP3A=" + items[Inp3aAdc];
        break;
    // Lists the DS sensors for each mode not named above. PrintOff would land here as well, but
    // adcprint() stops the timer in that mode.
    default:
        for (int i = 0; i < dsCount; ++i)
            text += (i ? " DS" : "DS") + QByteArray::number(i + 1) + "=" +
                    (m_dsPresent[i] ? items[Ds1 + i] : QByteArray("brak"));
        break;
    }
    return text;
}

void ControllerModel::drift()
{
    // The generator gives 0 to 2 * span, and subtracting span centres that: a span of 3 draws 0 to
    // 6 and moves the value by -3 to 3. Clamping holds a value at its limit until a step leads
    // back.
    const auto step = [this](int &value, int span, int low, int high) {
        value = std::clamp(value + int(m_random.bounded(2 * span + 1)) - span, low, high);
    };
    for (int &adc : m_adc)
        step(adc, 3, 0, 4095);
    step(m_dhtTemperature, 2, -400, 800);
    step(m_dhtHumidity, 3, 0, 1000);
    // Absent sensors draw no random number, so which sensors are present also shifts the sequence
    // the later steps get.
    for (int i = 0; i < dsCount; ++i) {
        if (m_dsPresent[i])
            step(m_ds[i], 1, -550, 1250);
    }
    step(m_signal, 1, 5, 31);
    // Pulses are added only while counting is on, 0 to 2 at each drift step.
    if (m_settings.value(Field::INP4CON) == "1")
        m_pulseCount += m_random.bounded(3);
}

// State that a power cycle brings back: locked (unless a test skips the login), measured values
// at rest, outputs as the REMOUNTS setting says.
void ControllerModel::powerOn(bool unlocked)
{
    m_unlocked = unlocked;
    m_codeAsked = false;
    // Only a REMOUNTS value of exactly "1" keeps the outputs. They are left as they are, not
    // switched on.
    if (m_settings.value(Field::REMOUNTS) != "1")
        m_outputs.fill(false);
    m_inputs = {true, false, false, true};
    m_adc = {1422, 1720, 137, 0, 3771};
    m_dhtTemperature = 231;
    m_dhtHumidity = 456;
    m_ds = {215, 198, 224, 187, 0, 0, 0, 0};
    m_dsPresent = {true, true, true, true, false, false, false, false};
    m_signal = 18;
    m_pulseCount = 0;
    m_gprsUp = false;
    // A text begun before the power cycle must not take in lines that come after it.
    m_textInProgress.reset();
    m_adcprintMode = PrintOff;
    m_adcprintTimer.stop();
    // uptime() counts from here, so a restart begins again at zero.
    m_sinceStart.start();
}

void ControllerModel::factoryReset()
{
    // This overwrites every field, so the code from the options has to be stored after it. The
    // login state and the measured values are not touched: a reset alone does not lock the
    // controller.
    m_settings.resetToFactory();
    m_code = m_options.code;
    m_settings.set(Field::CODE, m_code);
    for (int i = 0; i < numberSlots; ++i)
        m_numbers[i] = factoryNumbers[i];
    m_outputs.fill(false);
    m_resetOnRestart = false;
    m_adcprintMode = PrintOff;
    m_adcprintTimer.stop();
}

void ControllerModel::restart()
{
    // The reset has to come before the power-on, which decides about the outputs from the REMOUNTS
    // setting. A restart always locks, even when the options ask for an unlocked start.
    if (m_resetOnRestart)
        factoryReset();
    powerOn(false);
}

bool ControllerModel::inputFlag(SimSettings::Field list, int input) const
{
    // MONITOR_ONOFF holds all inputs in one text, a character each: in "0100" only input 1 is on.
    // An input past the end of a shorter text counts as off. The level flags have a field for each
    // input instead.
    if (list == Field::MONITOR_ONOFF)
        return m_settings.value(Field::MONITOR_ONOFF).mid(input, 1) == "1";
    return m_settings.value(activeHighFlags[input]) == "1";
}

SimReply ControllerModel::storeNotification(SimSettings::Field field, const QByteArray &text)
{
    m_settings.set(field, text);
    // answer() cleared the mark before it called the handler, so this one is still set when the
    // next line arrives.
    m_textInProgress = field;
    return ok();
}

// --- Handlers ---

SimReply ControllerModel::queryField(const Command &row, const QByteArray &)
{
    return {key(row.text) + '=' + m_settings.value(Field(row.param)) + "\r\n"};
}

SimReply ControllerModel::setField(const Command &row, const QByteArray &arg)
{
    // The argument is not checked, so "pin=" stores an empty text. The code has a handler of its
    // own, because m_code must change with it.
    m_settings.set(Field(row.param), arg);
    return ok();
}

SimReply ControllerModel::setSwitch(const Command &row, const QByteArray &arg)
{
    if (arg != "0" && arg != "1")
        return badArgument();
    m_settings.set(Field(row.param), arg);
    return ok();
}

SimReply ControllerModel::setCode(const Command &, const QByteArray &arg)
{
    // An empty code could never be typed at the prompt: the controller would stay locked.
    if (arg.isEmpty())
        return badArgument();
    // Goes through setSetting() so that the next login asks for the new code. The present session
    // stays unlocked.
    setSetting(Field::CODE, arg);
    return ok();
}

SimReply ControllerModel::version(const Command &, const QByteArray &)
{
    return {m_settings.value(Field::VERSION) + "\r\n"};
}

SimReply ControllerModel::help(const Command &, const QByteArray &)
{
    QByteArray text = "Komendy:\r\n";
    QByteArray line;
    for (const Command &command : commands()) {
        const QByteArray word = QByteArray(command.text) + (command.prefix ? "..." : "");
        // The 1 is the blank before the word: after 60 characters a word of 11 fills the line to
        // exactly 72, one of 12 starts a new line.
        if (!line.isEmpty() && line.size() + 1 + word.size() > 72) {
            text += line + "\r\n";
            line.clear();
        }
        line += (line.isEmpty() ? "" : " ") + word;
    }
    // The loop writes a line only when the next word does not fit, so the last one is still
    // waiting here.
    return {text + line + "\r\n"};
}

SimReply ControllerModel::uptime(const Command &, const QByteArray &)
{
    // 93784 seconds come out as "uptime=1d 02:03:04"; the days are not padded and have no upper
    // limit.
    const qint64 s = m_sinceStart.elapsed() / 1000;
    return {QStringLiteral("uptime=%1d %2:%3:%4\r\n")
                .arg(s / 86400)
                .arg(s / 3600 % 24, 2, 10, QLatin1Char('0'))
                .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                .arg(s % 60, 2, 10, QLatin1Char('0'))
                .toLatin1()};
}

SimReply ControllerModel::measuredValue(const Command &row, const QByteArray &)
{
    // Taking the value from readingItems() gives it the same conversion as in the framed reading.
    return {key(row.text) + '=' + readingItems().at(row.param) + "\r\n"};
}

SimReply ControllerModel::dsRead(const Command &, const QByteArray &)
{
    QByteArray text;
    for (int i = 0; i < dsCount; ++i)
        text += "DS" + QByteArray::number(i + 1) + "=" +
                (m_dsPresent[i] ? QByteArray::number(m_ds[i]) : QByteArray("brak")) + "\r\n";
    return {text};
}

SimReply ControllerModel::digitalInputs(const Command &, const QByteArray &)
{
    QByteArray text;
    // Inputs are numbered from 1 in the reply, outputs in outputStates() from 0.
    for (int i = 0; i < inputCount; ++i)
        text += (i ? " INP" : "INP") + QByteArray::number(i + 1) + "D=" + (m_inputs[i] ? "1" : "0");
    return {text + "\r\n"};
}

SimReply ControllerModel::outputStates(const Command &, const QByteArray &)
{
    QByteArray text;
    for (int i = 0; i < outputCount; ++i)
        text += (i ? " OUT" : "OUT") + QByteArray::number(i) + "=" + (m_outputs[i] ? "1" : "0");
    return {text + "\r\n"};
}

SimReply ControllerModel::signalQuality(const Command &, const QByteArray &)
{
    // A signal of 18 reads "signal=18 (-77 dBm)", from -113 + 2 * 18.
    return {"signal=" + QByteArray::number(m_signal) + " (" +
            QByteArray::number(-113 + 2 * m_signal) + " dBm)\r\n"};
}

SimReply ControllerModel::pulseCounter(const Command &, const QByteArray &)
{
    return {"inp4count=" + QByteArray::number(m_pulseCount) + "\r\n"};
}

// "monitoron?" and "upinpd?": the inputs (0 for INP1D) whose flag is set.
SimReply ControllerModel::inputList(const Command &row, const QByteArray &)
{
    // With no flag set the list is empty and the reply ends right after the equals sign.
    QList<QByteArray> set;
    for (int i = 0; i < inputCount; ++i) {
        if (inputFlag(Field(row.param), i))
            set.append(QByteArray::number(i));
    }
    return {key(row.text) + '=' + set.join(',') + "\r\n"};
}

SimReply ControllerModel::adcprint(const Command &, const QByteArray &arg)
{
    int mode = 0;
    if (!parseNumber(arg, &mode) || mode > PrintDs)
        return badArgument();
    m_adcprintMode = mode;
    m_settings.set(Field::ACDPRINT, arg);
    // Starting a timer that already runs begins its interval anew, so a repeated command delays
    // the next printed line.
    if (mode == PrintOff)
        m_adcprintTimer.stop();
    else
        m_adcprintTimer.start(m_options.adcprintIntervalMs);
    return ok();
}

SimReply ControllerModel::switchOutput(const Command &row, const QByteArray &arg)
{
    int index = 0;
    if (!parseNumber(arg, &index) || index >= outputCount)
        return badArgument();
    m_outputs[index] = row.param != 0;
    return ok();
}

// "reboot=1,3,t3": the listed outputs go off now and come back on after the delay (",t"
// seconds, or the TIME setting when absent).
SimReply ControllerModel::reboot(const Command &, const QByteArray &arg)
{
    QList<QByteArray> parts = arg.split(',');
    int delay = 0;
    // The TIME setting can hold any text, as setField() does not check it; one that is not a
    // number gives three seconds.
    if (!parseNumber(m_settings.value(Field::TIME), &delay))
        delay = 3;
    // The delay must follow at least one output: "t3" alone stays in the list and is refused as an
    // index.
    if (parts.size() > 1 && parts.last().startsWith('t')) {
        // Taking the last part off leaves only indices: "1,3,t5" becomes outputs 1 and 3 with a
        // delay of 5.
        if (!parseNumber(parts.takeLast().mid(1), &delay))
            return badArgument();
    }
    QList<int> outputs;
    if (!parseIndexList(parts.join(','), outputCount, &outputs))
        return badArgument();
    for (const int i : outputs)
        m_outputs[i] = false;
    // The longest delay parseNumber() lets through, 999999 seconds, still fits an int in
    // milliseconds. The list is captured by value because it outlives this call, and with the
    // model as context the timer does not fire after the model is gone. Listed outputs come on
    // even if they were off before the command.
    QTimer::singleShot(delay * 1000, this, [this, outputs] {
        for (const int i : outputs)
            m_outputs[i] = true;
    });
    return ok();
}

SimReply ControllerModel::pulseCounting(const Command &, const QByteArray &arg)
{
    if (arg != "0" && arg != "1")
        return badArgument();
    m_settings.set(Field::INP4CON, arg);
    // Switching counting off clears the count; a repeated "1" leaves it running on.
    if (arg == "0")
        m_pulseCount = 0;
    return ok();
}

// "desanalog=a:c:text": a 0 for VIN to 4 for INP3A; c 0 for the rising text, 1 for the falling.
SimReply ControllerModel::analogNotification(const Command &, const QByteArray &arg)
{
    int which = 0;
    int edge = 0;
    qsizetype textStart = 0;
    // parseNumber() yields no negative values, so the upper bound is enough. "desanalog=2:1:low"
    // stores "low" in INP1ADES_DOWN.
    if (!parseNotification(arg, &which, &edge, &textStart) || which >= analogCount)
        return badArgument();
    return storeNotification(analogTexts[which][edge], arg.mid(textStart));
}

// "desinpd=i:c:text": i 1 for INP1D to 4 for INP4D; c 0 for the high text, 1 for the low one.
SimReply ControllerModel::inputNotification(const Command &, const QByteArray &arg)
{
    int which = 0;
    int edge = 0;
    qsizetype textStart = 0;
    // Here 0 is out of range too: it would index the row before the table.
    if (!parseNotification(arg, &which, &edge, &textStart) || which < 1 || which > inputCount)
        return badArgument();
    return storeNotification(inputTexts[which - 1][edge], arg.mid(textStart));
}

SimReply ControllerModel::inputLevels(const Command &row, const QByteArray &arg)
{
    QList<int> inputs;
    if (!parseIndexList(arg, inputCount, &inputs))
        return badArgument();
    for (const int i : inputs)
        m_settings.set(activeHighFlags[i], row.param ? "1" : "0");
    return ok();
}

SimReply ControllerModel::monitoring(const Command &row, const QByteArray &arg)
{
    QList<int> inputs;
    if (!parseIndexList(arg, inputCount, &inputs))
        return badArgument();
    // Padding with zeros or cutting to one character per input keeps the writes below in range.
    // "01" becomes "0100", and "monitoron=3" then makes it "0101"; inputs not listed keep their
    // flag.
    QByteArray flags = m_settings.value(Field::MONITOR_ONOFF).leftJustified(inputCount, '0', true);
    for (const int i : inputs)
        flags[i] = row.param ? '1' : '0';
    m_settings.set(Field::MONITOR_ONOFF, flags);
    return ok();
}

// "number=3:+48600..." stores slot 3; an empty number clears the slot.
SimReply ControllerModel::setNumberCommand(const Command &, const QByteArray &arg)
{
    const qsizetype colon = arg.indexOf(':');
    int slot = 0;
    // The slot is checked here because setNumber() turns it straight into an index. Whatever
    // follows the first colon is the number, with no check of its form.
    if (colon < 0 || !parseNumber(arg.left(colon), &slot) || slot < 1 || slot > numberSlots)
        return badArgument();
    setNumber(slot, arg.mid(colon + 1));
    return ok();
}

// "call=reboot=...", "call=on=...", "call=off=...": the reaction to an incoming call.
SimReply ControllerModel::callReaction(const Command &, const QByteArray &arg)
{
    if (!arg.startsWith("reboot=") && !arg.startsWith("on=") && !arg.startsWith("off="))
        return badArgument();
    // Stored with its command word, as in "reboot=1,t3".
    m_settings.set(Field::CALL_FUNCTION, arg);
    return ok();
}

SimReply ControllerModel::factoryResetFlag(const Command &, const QByteArray &arg)
{
    if (arg != "0" && arg != "1")
        return badArgument();
    // Nothing is reset yet: restart() acts on the flag, and "settingsreset=0" withdraws it before
    // then.
    m_resetOnRestart = arg == "1";
    return ok();
}

SimReply ControllerModel::factoryResetNow(const Command &, const QByteArray &)
{
    // Runs at once and without a power cycle, so the session stays unlocked while the code goes
    // back to the one from the options.
    factoryReset();
    return {QByteArrayLiteral("Przywrocono ustawienia fabryczne\r\n")};
}

SimReply ControllerModel::restartCommand(const Command &, const QByteArray &)
{
    // The controller is locked again before the reply is returned; the lock is next looked at when
    // another line arrives.
    restart();
    return {QByteArrayLiteral("Restart urzadzenia\r\n")};
}

SimReply ControllerModel::gprs(const Command &row, const QByteArray &)
{
    // Nothing but this flag stands for the connection. httpSend() depends on it, and a power cycle
    // clears it.
    m_gprsUp = row.param != 0;
    return {m_gprsUp ? QByteArrayLiteral("GPRS: polaczono\r\n")
                     : QByteArrayLiteral("GPRS: rozlaczono\r\n")};
}

SimReply ControllerModel::httpSend(const Command &, const QByteArray &)
{
    if (!m_gprsUp)
        return {QByteArrayLiteral("HTTP: brak polaczenia GPRS\r\n")};
    return {"HTTP GET " + m_settings.value(Field::HTTPURL) + "\r\nHTTP: 200 OK\r\n"};
}

SimReply ControllerModel::ussd(const Command &, const QByteArray &arg)
{
    if (arg.isEmpty())
        return badArgument();
    return {QByteArrayLiteral("+CUSD: 0,\"Stan konta: 12,34 zl. Wazne do 31-12-2025\",15\r\n")};
}

SimReply ControllerModel::upgrade(const Command &, const QByteArray &)
{
    return {QByteArrayLiteral("Tryb UPGRADE: uruchom QN3_upgrade.exe\r\n")};
}

SimReply ControllerModel::settingsDumpReply(const Command &, const QByteArray &)
{
    // The second value is true for the three framed replies and is not given for any other.
    return {settingsDump(), true};
}

SimReply ControllerModel::inputReadingReply(const Command &, const QByteArray &)
{
    return {inputReading(), true};
}

SimReply ControllerModel::numberListReply(const Command &, const QByteArray &)
{
    // The row is a prefix, so whatever follows "numread=" is accepted and ignored.
    return {numberList(), true};
}
