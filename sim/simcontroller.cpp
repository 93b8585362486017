#include "simcontroller.h"

#include <algorithm>

using Field = SimSettings::Field;

namespace {

constexpr char itemSeparator = '\x1e';

QByteArray ok()
{
    return QByteArrayLiteral("OK\r\n");
}
QByteArray badArgument()
{
    return QByteArrayLiteral("Bledny parametr\r\n");
}

// "name?" answers as "name=...": the query's text without its question mark, then the value.
QByteArray key(const char *commandText)
{
    QByteArray k(commandText);
    if (k.endsWith('?'))
        k.chop(1);
    return k;
}

// Strict decimal, as the controller's parser takes it: digits only, at least one.
bool parseNumber(QByteArrayView text, int *value)
{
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
    indices->clear();
    for (const QByteArray &part : text.toByteArray().split(',')) {
        int index = 0;
        if (!parseNumber(part, &index) || index >= count)
            return false;
        indices->append(index);
    }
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
        out += items[i].isEmpty() && !(last && lastMayBeEmpty) ? QByteArray(" ") : items[i];
    }
    out += QByteArray(4, end);
    out += trailer;
    return out;
}

const char *const noiseLines[] = {
    "+CREG: 1\r\n",
    "+CSQ: 17,0\r\n",
    "Call Ready\r\n",
    "SMS Ready\r\n",
};

const char *const factoryNumbers[SimController::numberSlots] = {
    "+48600100200", "+48600300400", "", "+48500600700", "", "", "", "",
};

} // namespace

// One row per command. Exact rows match the whole line; prefix rows match the line's start and
// hand the rest to the handler. The longest matching text wins, so rows need no order.
const std::vector<SimController::Command> &SimController::commands()
{
    using S = SimController;
    static const std::vector<Command> table = {
        // Queries.
        {"code?", false, &S::queryField, Field::CODE},
        {"name?", false, &S::queryField, Field::NAME},
        {"pin?", false, &S::queryField, Field::PIN},
        {"time?", false, &S::queryField, Field::TIME},
        {"acnumber?", false, &S::queryField, Field::ACNUMBER},
        {"confirm?", false, &S::queryField, Field::CONFIRM},
        {"inp4con?", false, &S::queryField, Field::INP4CON},
        {"vinset?", false, &S::queryField, Field::VIN_COMPARE},
        {"vinhis?", false, &S::queryField, Field::VINHIS},
        {"gprsapn?", false, &S::queryField, Field::GPRSAPN},
        {"httpurl?", false, &S::queryField, Field::HTTPURL},
        {"httpver?", false, &S::queryField, Field::HTTPVER},
        {"httpautosend?", false, &S::queryField, Field::HTTPAUTOSEND},
        {"monitoron?", false, &S::inputList, Field::MONITOR_ONOFF},
        {"upinpd?", false, &S::inputList, Field::INPD1D_UPDOWN},
        {"version", false, &S::version, 0},
        {"help", false, &S::help, 0},
        {"uptime", false, &S::uptime, 0},
        {"vinread", false, &S::measuredValue, 5},
        {"ptread?", false, &S::measuredValue, 6},
        {"inp1aread", false, &S::measuredValue, 7},
        {"inp2aread", false, &S::measuredValue, 8},
        {"inp3aread", false, &S::measuredValue, 9},
        {"dthtread", false, &S::measuredValue, 10},
        {"dthhread", false, &S::measuredValue, 11},
        {"dsread", false, &S::dsRead, 0},
        {"inpd", false, &S::digitalInputs, 0},
        {"outs", false, &S::outputStates, 0},
        {"signal", false, &S::signalQuality, 0},
        {"inp4count?", false, &S::pulseCounter, 0},
        // Framed replies.
        {"setread", false, &S::settingsDumpReply, 0},
        {"inpread", false, &S::inputReadingReply, 0},
        {"numread=", true, &S::numberListReply, 0},
        // Settings and actions.
        {"adcprint=", true, &S::adcprint, 0},
        {"on=", true, &S::switchOutput, 1},
        {"off=", true, &S::switchOutput, 0},
        {"reboot=", true, &S::reboot, 0},
        {"inp4con=", true, &S::pulseCounting, 0},
        {"time=", true, &S::setField, Field::TIME},
        {"vinset=", true, &S::setField, Field::VIN_COMPARE},
        {"vinhis=", true, &S::setField, Field::VINHIS},
        {"vinmon=", true, &S::setSwitch, Field::VIN_MONITOR},
        {"desanalog=", true, &S::notificationText, 0},
        {"desinpd=", true, &S::notificationText, 1},
        {"upinpd=", true, &S::inputLevels, 1},
        {"downinpd=", true, &S::inputLevels, 0},
        {"monitoron=", true, &S::monitoring, 1},
        {"monitoroff=", true, &S::monitoring, 0},
        {"number=", true, &S::setNumberCommand, 0},
        {"acnumber=", true, &S::setField, Field::ACNUMBER},
        {"call=", true, &S::callReaction, 0},
        {"name=", true, &S::setField, Field::NAME},
        {"code=", true, &S::setCode, 0},
        {"httpver=", true, &S::setSwitch, Field::HTTPVER},
        {"httpurl=", true, &S::setField, Field::HTTPURL},
        {"httpautosend=", true, &S::setField, Field::HTTPAUTOSEND},
        {"settingsreset=", true, &S::factoryResetFlag, 0},
        // The tool's factory-reset button sends this spelling; the controller takes it.
        {"settingsseret", false, &S::factoryResetNow, 0},
        {"restart", false, &S::restartCommand, 0},
        {"upgrade", false, &S::upgrade, 0},
        {"pin=", true, &S::setField, Field::PIN},
        {"confirm=", true, &S::setSwitch, Field::CONFIRM},
        {"gprsstart", false, &S::gprs, 1},
        {"gprsstop", false, &S::gprs, 0},
        {"gprsapn=", true, &S::setField, Field::GPRSAPN},
        {"httpsend", false, &S::httpSend, 0},
        {"cusd=", true, &S::ussd, 0},
    };
    return table;
}

SimController::SimController(const SimOptions &options, QObject *parent)
    : QObject(parent), m_options(options),
      m_random(options.seed ? options.seed : QRandomGenerator::global()->generate())
{
    connect(&m_line, &PseudoTerminal::received, this, &SimController::receive);

    m_pieceTimer.setSingleShot(true);
    connect(&m_pieceTimer, &QTimer::timeout, this, [this] {
        if (!m_pieces.isEmpty())
            m_pieces.first().delayMs = 0;
        writePieces();
    });
    m_gapTimer.setSingleShot(true);
    connect(&m_gapTimer, &QTimer::timeout, this, &SimController::replyGapElapsed);
    connect(&m_driftTimer, &QTimer::timeout, this, &SimController::drift);
    connect(&m_adcprintTimer, &QTimer::timeout, this, &SimController::printValues);
    // The flood writes once per pass of the event loop while the line takes it, and waits for
    // the line to drain when the tool falls behind.
    connect(&m_floodTimer, &QTimer::timeout, this, &SimController::floodStep);
    connect(&m_line, &PseudoTerminal::drained, this, [this] {
        if (m_floodRemaining > 0 && !m_floodTimer.isActive())
            m_floodTimer.start(0);
    });

    factoryReset();
    powerOn(m_options.startUnlocked);
}

SimController::~SimController() = default;

bool SimController::start(QString *error)
{
    if (m_line.isOpen())
        return true;
    if (!m_line.open(error))
        return false;
    m_reader.clear();
    m_waitingLines.clear();
    m_pieces.clear();
    m_answering = false;
    m_lastWasFramed = false;
    m_commandCount = 0;
    m_dropWaits = 0;
    powerOn(m_options.startUnlocked);
    if (m_options.driftIntervalMs > 0)
        m_driftTimer.start(m_options.driftIntervalMs);
    return true;
}

void SimController::setUnlocked(bool unlocked)
{
    m_unlocked = unlocked;
    m_codeAsked = false;
}

void SimController::setSetting(SimSettings::Field field, QByteArrayView text)
{
    m_settings.set(field, text);
    if (field == Field::CODE)
        m_code = m_settings.value(field);
}

void SimController::setNumber(int slot, QByteArrayView text)
{
    m_numbers.at(slot - 1) =
        text.first(std::min(text.size(), qsizetype(numberCapacity))).toByteArray();
}

QByteArray SimController::settingsDump() const
{
    QList<QByteArray> items;
    for (int i = 0; i < SimSettings::FieldCount; ++i)
        items.append(m_settings.value(Field(i)));
    return frame('*', items, '#', "\r\n", true);
}

QList<QByteArray> SimController::readingItems() const
{
    const auto volts = [](int adc) { return adc * 3500 / 4096; }; // hundredths of a volt
    QList<QByteArray> items;
    for (const int adc : m_adc)
        items.append(QByteArray::number(adc));
    items.append(QByteArray::number(volts(m_adc[0])));
    items.append(QByteArray::number(m_adc[1] / 8)); // PT1000 in tenths of a degree
    for (int i = 2; i < 5; ++i)
        items.append(QByteArray::number(volts(m_adc[i])));
    items.append(QByteArray::number(m_dhtTemperature));
    items.append(QByteArray::number(m_dhtHumidity));
    for (int i = 0; i < dsCount; ++i)
        items.append(m_dsPresent[i] ? QByteArray::number(m_ds[i]) : QByteArray());
    for (const bool high : m_inputs)
        items.append(high ? "1" : "0");
    for (const bool on : m_outputs)
        items.append(on ? "1" : "0");
    return items;
}

QByteArray SimController::inputReading() const
{
    return frame('!', readingItems(), '@', "\r\n", false);
}

QByteArray SimController::numberList() const
{
    return frame('^', QList<QByteArray>(m_numbers.begin(), m_numbers.end()), '&', "\r\n\r\n",
                 false);
}

const SimController::Command *SimController::findCommand(const QByteArray &line,
                                                         QByteArray *arg) const
{
    const Command *best = nullptr;
    qsizetype bestLength = -1;
    for (const Command &command : commands()) {
        const QByteArrayView text(command.text);
        const bool match = command.prefix ? line.startsWith(text) : line == text;
        if (match && text.size() > bestLength) {
            best = &command;
            bestLength = text.size();
        }
    }
    if (best && best->prefix)
        *arg = line.mid(bestLength);
    return best;
}

void SimController::receive(const QByteArray &data)
{
    emit bytesReceived(data);
    m_waitingLines.append(m_reader.feed(data));
    answerWaitingLines();
}

void SimController::answerWaitingLines()
{
    while (!m_answering && !m_waitingLines.isEmpty() && m_line.isOpen()) {
        if (answerLine(m_waitingLines.takeFirst())) {
            m_answering = true;
            writePieces();
        } else if (dropDue()) {
            m_answering = true; // the hang-up goes the way of a reply's end
            m_gapTimer.start(0);
        }
    }
}

// Returns whether anything was sent.
bool SimController::answerLine(const QByteArray &line)
{
    emit commandReceived(line);
    if (!line.isEmpty()) {
        ++m_commandCount;
        m_lastWasFramed = false;
    }

    if (!m_unlocked) {
        // The tool sends a bare line end when its code dialog is cancelled; prompting again
        // would reopen the dialog at once.
        if (line.isEmpty())
            return false;
        if (line == m_code) {
            setUnlocked(true);
            send({QByteArrayLiteral("Zalogowano\r\n")});
        } else {
            send({(m_codeAsked ? QByteArrayLiteral("Bledny kod\r\n") : QByteArray()) + prompt()});
            m_codeAsked = true;
        }
        return true;
    }

    QByteArray arg;
    const Command *command = findCommand(line, &arg);
    if (!command) {
        // The tool sends a notification text's line breaks inside the command, so its further
        // lines arrive as lines of their own; they belong to the text until a command comes.
        if (m_textInProgress >= 0) {
            const Field field = Field(m_textInProgress);
            m_settings.set(field, m_settings.value(field) + "\r\n" + line);
            return false;
        }
        if (line.isEmpty())
            return false;
        send({QByteArrayLiteral("Nieznana komenda\r\n")});
        return true;
    }
    m_textInProgress = -1;
    send((this->*command->handler)(*command, arg));
    return true;
}

void SimController::send(const Reply &reply, bool spontaneous)
{
    QByteArray bytes = reply.text;
    if (m_options.crOnlyLineEnds && !reply.framed)
        bytes.replace("\r\n", "\r");
    if (m_options.trailingText && !spontaneous)
        bytes += m_options.crOnlyLineEnds ? "OK\r" : "OK\r\n";

    int firstDelay = 0;
    if (m_options.noiseLines && !spontaneous) {
        QByteArray noise = noiseLines[m_random.bounded(int(std::size(noiseLines)))];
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
void SimController::writePieces()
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

void SimController::replyGapElapsed()
{
    // A hang-up discards what the tool has not read yet, so the last answers wait for it (or
    // for a tool that stopped reading, a while).
    if (dropDue() && m_line.pendingBytes() + m_line.unreadBytes() > 0 && m_dropWaits++ < 200) {
        m_gapTimer.start(10);
        return;
    }
    m_answering = false;
    if (dropDue())
        drop();
    else
        answerWaitingLines();
}

bool SimController::dropDue() const
{
    return m_options.dropAfterCommands > 0 && m_commandCount >= m_options.dropAfterCommands &&
           m_line.isOpen();
}

void SimController::drop()
{
    m_floodTimer.stop();
    m_floodRemaining = 0;
    m_line.hangUp();
    m_waitingLines.clear();
    m_pieces.clear();
    m_pieceTimer.stop();
    m_gapTimer.stop();
    m_driftTimer.stop();
    m_adcprintTimer.stop();
    m_answering = false;
    emit lineDropped();
}

void SimController::drift()
{
    const auto step = [this](int &value, int span, int low, int high) {
        value = std::clamp(value + int(m_random.bounded(2 * span + 1)) - span, low, high);
    };
    for (int &adc : m_adc)
        step(adc, 3, 0, 4095);
    step(m_dhtTemperature, 2, -400, 800);
    step(m_dhtHumidity, 3, 0, 1000);
    for (int i = 0; i < dsCount; ++i) {
        if (m_dsPresent[i])
            step(m_ds[i], 1, -550, 1250);
    }
    step(m_signal, 1, 5, 31);
    if (m_settings.value(Field::INP4CON) == "1")
        m_pulseCount += m_random.bounded(3);
}

// One line of the periodic print of "adcprint=1" to "adcprint=3", without its line end.
QByteArray SimController::valuesLine(int mode) const
{
    const QList<QByteArray> items = readingItems();
    QByteArray text;
    switch (mode) {
    case 1:
        text = "VIN=" + items[5] + " PT1000=" + items[6] + " INP1A=" + items[7] +
               " INP2A=" + items[8] + " INP3A=" + items[9] + " DTHT=" + items[10] +
               " DTHH=" + items[11];
        break;
    case 2:
        text = "VIN=" + items[0] + " PT1000=" + items[1] + " INP1A=" + items[2] +
               " INP2A=" + items[3] + " INP3A=" + items[4];
        break;
    default:
        for (int i = 0; i < dsCount; ++i)
            text += (i ? " DS" : "DS") + QByteArray::number(i + 1) + "=" +
                    (m_dsPresent[i] ? items[12 + i] : QByteArray("brak"));
        break;
    }
    return text;
}

// The periodic print. It holds back while a reply is leaving and right after a framed reply,
// which must stay the last thing the tool has received.
void SimController::printValues()
{
    if (!m_line.isOpen() || !m_unlocked || m_answering || !m_pieces.isEmpty() || m_lastWasFramed)
        return;
    send({valuesLine(m_adcprintMode) + "\r\n"}, true);
    writePieces();
}

void SimController::flood(qint64 bytes, int maxChunk)
{
    m_floodRemaining = std::max<qint64>(bytes, 0);
    m_floodMaxChunk = std::max(maxChunk, 1);
    m_floodText.clear();
    if (m_floodRemaining > 0)
        m_floodTimer.start(0);
    else
        m_floodTimer.stop();
}

QByteArray SimController::floodLine()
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
        line = noiseLines[m_random.bounded(int(std::size(noiseLines)))];
        line.chop(2);
        break;
    case 1:
        line = "SMS do " + m_numbers[m_random.bounded(2)] + ": " +
               smsTexts[m_random.bounded(int(std::size(smsTexts)))];
        break;
    default:
        line = valuesLine(1 + m_random.bounded(3));
        break;
    }
    return line + (m_options.crOnlyLineEnds ? "\r" : "\r\n");
}

void SimController::floodStep()
{
    if (m_floodRemaining <= 0 || !m_line.isOpen()) {
        m_floodTimer.stop();
        return;
    }
    // A reply and its gap go first; the timer keeps polling through the short gap.
    if (m_answering || !m_pieces.isEmpty())
        return;
    // The tool is behind: the drained() signal starts the flood again.
    if (m_line.pendingBytes() > 0) {
        m_floodTimer.stop();
        return;
    }
    const qint64 size = std::min<qint64>(1 + m_random.bounded(m_floodMaxChunk), m_floodRemaining);
    while (m_floodText.size() < size)
        m_floodText += floodLine();
    const QByteArray chunk = m_floodText.first(size);
    m_floodText.remove(0, size);
    m_floodRemaining -= size;
    if (m_floodRemaining == 0) {
        m_floodTimer.stop();
        m_floodText.clear();
    }
    m_line.write(chunk);
    if (m_floodRemaining == 0)
        emit floodFinished();
}

// State that a power cycle brings back: locked (unless a test skips the login), measured values
// at rest, outputs as the REMOUNTS setting says.
void SimController::powerOn(bool unlocked)
{
    m_unlocked = unlocked;
    m_codeAsked = false;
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
    m_textInProgress = -1;
    m_adcprintMode = 0;
    m_adcprintTimer.stop();
    m_sinceStart.start();
}

void SimController::factoryReset()
{
    m_settings.resetToFactory();
    m_code = m_options.code;
    m_settings.set(Field::CODE, m_code);
    for (int i = 0; i < numberSlots; ++i)
        m_numbers[i] = factoryNumbers[i];
    m_outputs.fill(false);
    m_resetOnRestart = false;
    m_adcprintMode = 0;
    m_adcprintTimer.stop();
}

void SimController::restart()
{
    if (m_resetOnRestart)
        factoryReset();
    powerOn(false);
}

// --- Handlers ---

SimController::Reply SimController::queryField(const Command &row, const QByteArray &)
{
    return {key(row.text) + '=' + m_settings.value(Field(row.param)) + "\r\n"};
}

SimController::Reply SimController::setField(const Command &row, const QByteArray &arg)
{
    m_settings.set(Field(row.param), arg);
    return {ok()};
}

SimController::Reply SimController::setSwitch(const Command &row, const QByteArray &arg)
{
    if (arg != "0" && arg != "1")
        return {badArgument()};
    m_settings.set(Field(row.param), arg);
    return {ok()};
}

SimController::Reply SimController::setCode(const Command &, const QByteArray &arg)
{
    // An empty code could never be typed at the prompt: the controller would stay locked.
    if (arg.isEmpty())
        return {badArgument()};
    setSetting(Field::CODE, arg);
    return {ok()};
}

SimController::Reply SimController::version(const Command &, const QByteArray &)
{
    return {m_settings.value(Field::VERSION) + "\r\n"};
}

SimController::Reply SimController::help(const Command &, const QByteArray &)
{
    QByteArray text = "Komendy:\r\n";
    QByteArray line;
    for (const Command &command : commands()) {
        const QByteArray word = QByteArray(command.text) + (command.prefix ? "..." : "");
        if (!line.isEmpty() && line.size() + 1 + word.size() > 72) {
            text += line + "\r\n";
            line.clear();
        }
        line += (line.isEmpty() ? "" : " ") + word;
    }
    return {text + line + "\r\n"};
}

SimController::Reply SimController::uptime(const Command &, const QByteArray &)
{
    const qint64 s = m_sinceStart.elapsed() / 1000;
    return {QStringLiteral("uptime=%1d %2:%3:%4\r\n")
                .arg(s / 86400)
                .arg(s / 3600 % 24, 2, 10, QLatin1Char('0'))
                .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                .arg(s % 60, 2, 10, QLatin1Char('0'))
                .toLatin1()};
}

SimController::Reply SimController::measuredValue(const Command &row, const QByteArray &)
{
    return {key(row.text) + '=' + readingItems().at(row.param) + "\r\n"};
}

SimController::Reply SimController::dsRead(const Command &, const QByteArray &)
{
    QByteArray text;
    for (int i = 0; i < dsCount; ++i)
        text += "DS" + QByteArray::number(i + 1) + "=" +
                (m_dsPresent[i] ? QByteArray::number(m_ds[i]) : QByteArray("brak")) + "\r\n";
    return {text};
}

SimController::Reply SimController::digitalInputs(const Command &, const QByteArray &)
{
    QByteArray text;
    for (int i = 0; i < inputCount; ++i)
        text += (i ? " INP" : "INP") + QByteArray::number(i + 1) + "D=" + (m_inputs[i] ? "1" : "0");
    return {text + "\r\n"};
}

SimController::Reply SimController::outputStates(const Command &, const QByteArray &)
{
    QByteArray text;
    for (int i = 0; i < outputCount; ++i)
        text += (i ? " OUT" : "OUT") + QByteArray::number(i) + "=" + (m_outputs[i] ? "1" : "0");
    return {text + "\r\n"};
}

SimController::Reply SimController::signalQuality(const Command &, const QByteArray &)
{
    return {"signal=" + QByteArray::number(m_signal) + " (" +
            QByteArray::number(-113 + 2 * m_signal) + " dBm)\r\n"};
}

SimController::Reply SimController::pulseCounter(const Command &, const QByteArray &)
{
    return {"inp4count=" + QByteArray::number(m_pulseCount) + "\r\n"};
}

// "monitoron?" and "upinpd?": the inputs (0 for INP1D) whose flag is set.
SimController::Reply SimController::inputList(const Command &row, const QByteArray &)
{
    QList<QByteArray> set;
    for (int i = 0; i < inputCount; ++i) {
        const bool on = row.param == Field::MONITOR_ONOFF
                            ? m_settings.value(Field::MONITOR_ONOFF).mid(i, 1) == "1"
                            : m_settings.value(Field(Field::INPD1D_UPDOWN + i)) == "1";
        if (on)
            set.append(QByteArray::number(i));
    }
    return {key(row.text) + '=' + set.join(',') + "\r\n"};
}

SimController::Reply SimController::adcprint(const Command &, const QByteArray &arg)
{
    int mode = 0;
    if (!parseNumber(arg, &mode) || mode > 3)
        return {badArgument()};
    m_adcprintMode = mode;
    m_settings.set(Field::ACDPRINT, arg);
    if (mode == 0)
        m_adcprintTimer.stop();
    else
        m_adcprintTimer.start(m_options.adcprintIntervalMs);
    return {ok()};
}

SimController::Reply SimController::switchOutput(const Command &row, const QByteArray &arg)
{
    int index = 0;
    if (!parseNumber(arg, &index) || index >= outputCount)
        return {badArgument()};
    m_outputs[index] = row.param != 0;
    return {ok()};
}

// "reboot=1,3,t3": the listed outputs go off now and come back on after the delay (",t"
// seconds, or the TIME setting when absent).
SimController::Reply SimController::reboot(const Command &, const QByteArray &arg)
{
    QList<QByteArray> parts = arg.split(',');
    int delay = 0;
    if (!parseNumber(m_settings.value(Field::TIME), &delay))
        delay = 3;
    if (parts.size() > 1 && parts.last().startsWith('t')) {
        if (!parseNumber(parts.takeLast().mid(1), &delay))
            return {badArgument()};
    }
    QList<int> outputs;
    if (!parseIndexList(parts.join(','), outputCount, &outputs))
        return {badArgument()};
    for (const int i : outputs)
        m_outputs[i] = false;
    QTimer::singleShot(delay * 1000, this, [this, outputs] {
        for (const int i : outputs)
            m_outputs[i] = true;
    });
    return {ok()};
}

SimController::Reply SimController::pulseCounting(const Command &, const QByteArray &arg)
{
    if (arg != "0" && arg != "1")
        return {badArgument()};
    m_settings.set(Field::INP4CON, arg);
    if (arg == "0")
        m_pulseCount = 0;
    return {ok()};
}

// "desanalog=a:c:text" (a 0 for VIN to 4 for INP3A) and "desinpd=i:c:text" (i 1 to 4);
// c is 0 for the rising or high text, 1 for the falling or low one.
SimController::Reply SimController::notificationText(const Command &row, const QByteArray &arg)
{
    const qsizetype first = arg.indexOf(':');
    const qsizetype second = first < 0 ? -1 : arg.indexOf(':', first + 1);
    int which = 0;
    int edge = 0;
    if (second < 0 || !parseNumber(arg.left(first), &which) ||
        !parseNumber(arg.mid(first + 1, second - first - 1), &edge) || edge > 1)
        return {badArgument()};
    int field = 0;
    if (row.param == 0) {
        if (which > 4)
            return {badArgument()};
        field = Field::VIN_UP + 2 * which + edge;
    } else {
        if (which < 1 || which > inputCount)
            return {badArgument()};
        field = Field::INPD1DES_H + 2 * (which - 1) + edge;
    }
    m_settings.set(Field(field), arg.mid(second + 1));
    m_textInProgress = field;
    return {ok()};
}

SimController::Reply SimController::inputLevels(const Command &row, const QByteArray &arg)
{
    QList<int> inputs;
    if (!parseIndexList(arg, inputCount, &inputs))
        return {badArgument()};
    for (const int i : inputs)
        m_settings.set(Field(Field::INPD1D_UPDOWN + i), row.param ? "1" : "0");
    return {ok()};
}

SimController::Reply SimController::monitoring(const Command &row, const QByteArray &arg)
{
    QList<int> inputs;
    if (!parseIndexList(arg, inputCount, &inputs))
        return {badArgument()};
    QByteArray flags = m_settings.value(Field::MONITOR_ONOFF).leftJustified(inputCount, '0', true);
    for (const int i : inputs)
        flags[i] = row.param ? '1' : '0';
    m_settings.set(Field::MONITOR_ONOFF, flags);
    return {ok()};
}

// "number=3:+48600..." stores slot 3; an empty number clears the slot.
SimController::Reply SimController::setNumberCommand(const Command &, const QByteArray &arg)
{
    const qsizetype colon = arg.indexOf(':');
    int slot = 0;
    if (colon < 0 || !parseNumber(arg.left(colon), &slot) || slot < 1 || slot > numberSlots)
        return {badArgument()};
    setNumber(slot, arg.mid(colon + 1));
    return {ok()};
}

// "call=reboot=...", "call=on=...", "call=off=...": the reaction to an incoming call.
SimController::Reply SimController::callReaction(const Command &, const QByteArray &arg)
{
    if (!arg.startsWith("reboot=") && !arg.startsWith("on=") && !arg.startsWith("off="))
        return {badArgument()};
    m_settings.set(Field::CALL_FUNCTION, arg);
    return {ok()};
}

SimController::Reply SimController::factoryResetFlag(const Command &, const QByteArray &arg)
{
    if (arg != "0" && arg != "1")
        return {badArgument()};
    m_resetOnRestart = arg == "1";
    return {ok()};
}

SimController::Reply SimController::factoryResetNow(const Command &, const QByteArray &)
{
    factoryReset();
    return {QByteArrayLiteral("Przywrocono ustawienia fabryczne\r\n")};
}

SimController::Reply SimController::restartCommand(const Command &, const QByteArray &)
{
    restart();
    return {QByteArrayLiteral("Restart urzadzenia\r\n")};
}

SimController::Reply SimController::gprs(const Command &row, const QByteArray &)
{
    m_gprsUp = row.param != 0;
    return {m_gprsUp ? QByteArrayLiteral("GPRS: polaczono\r\n")
                     : QByteArrayLiteral("GPRS: rozlaczono\r\n")};
}

SimController::Reply SimController::httpSend(const Command &, const QByteArray &)
{
    if (!m_gprsUp)
        return {QByteArrayLiteral("HTTP: brak polaczenia GPRS\r\n")};
    return {"HTTP GET " + m_settings.value(Field::HTTPURL) + "\r\nHTTP: 200 OK\r\n"};
}

SimController::Reply SimController::ussd(const Command &, const QByteArray &arg)
{
    if (arg.isEmpty())
        return {badArgument()};
    return {QByteArrayLiteral("+CUSD: 0,\"Stan konta: 12,34 zl. Wazne do 31-12-2025\",15\r\n")};
}

SimController::Reply SimController::upgrade(const Command &, const QByteArray &)
{
    return {QByteArrayLiteral("Tryb UPGRADE: uruchom QN3_upgrade.exe\r\n")};
}

SimController::Reply SimController::settingsDumpReply(const Command &, const QByteArray &)
{
    return {settingsDump(), true};
}

SimController::Reply SimController::inputReadingReply(const Command &, const QByteArray &)
{
    return {inputReading(), true};
}

SimController::Reply SimController::numberListReply(const Command &, const QByteArray &)
{
    return {numberList(), true};
}
