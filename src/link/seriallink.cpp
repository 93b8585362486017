// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "seriallink.h"

#include "openfailure.h"
#include "portname.h"

#include "protocol/commands.h"

#include <QAbstractEventDispatcher>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

SerialLink::SerialLink(QObject *parent) : QObject(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialLink::deliver);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialLink::onError);
    connect(&m_net, &NetworkPort::readyRead, this, &SerialLink::deliver);
    connect(&m_net, &NetworkPort::lost, this, &SerialLink::loseDevice);
    connect(&m_net, &NetworkPort::opened, this, &SerialLink::networkOpened);
    connect(&m_net, &NetworkPort::openFailed, this, &SerialLink::networkOpenFailed);
    connect(&m_ownClock, &PaceClock::frameEnded, this, &SerialLink::endPause);
}

void SerialLink::setPaceClock(PaceClock *clock)
{
    PaceClock *next = clock ? clock : &m_ownClock;
    if (next == m_clock)
        return;
    const bool running = m_clock->framesRunning();
    m_clock->stopFrames();
    disconnect(m_clock, &PaceClock::frameEnded, this, &SerialLink::endPause);
    m_clock = next;
    connect(m_clock, &PaceClock::frameEnded, this, &SerialLink::endPause);
    m_talkStartMs = m_lastDeliveryMs = m_sentMs = -1;
    if (running)
        m_clock->startFrames(m_pacing.frameMs);
}

namespace {

// Where the last CR or LF of text is, or -1: one pass from the end, which stops at once in
// text made of lines.
qsizetype lastLineEnd(QByteArrayView text)
{
    for (qsizetype i = text.size() - 1; i >= 0; --i)
        if (text[i] == '\r' || text[i] == '\n')
            return i;
    return -1;
}

} // namespace

bool SerialLink::isAwaitingAnswer() const
{
    return m_sentMs >= 0 && !answerWaitOver(m_clock->nowMs());
}

bool SerialLink::answerWaitOver(qint64 now) const
{
    const qint64 waitFrom = m_answerFrameBegun ? m_answerMovedMs : m_sentMs;
    return now - waitFrom >= m_pacing.answerWaitMs || now - m_sentMs >= m_pacing.answerLongestMs;
}

SerialLink::~SerialLink()
{
    m_port.close();
    m_net.close();
}

bool SerialLink::open(const QString &portName)
{
    if (refuseWhileWaiting(portName))
        return false;
    if (PortName::isNetwork(portName))
        return openNetwork(portName);
    if (std::exchange(m_openingInBackground, false))
        m_net.close();
    m_devicePath = PortName::devicePath(portName);
    m_error.clear();
    m_explanation.clear();
    m_port.setPortName(m_devicePath);
    m_port.setBaudRate(QSerialPort::Baud115200);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_error = PortName::openErrorText(m_devicePath);
        m_explanation = OpenFailure::explanation(m_devicePath, m_port.error(), m_port.errorString(),
                                                 m_portSource());
        return false;
    }
    m_io = &m_port;
    startSession();
    for (QSocketNotifier *notifier :
         m_port.findChildren<QSocketNotifier *>(Qt::FindDirectChildrenOnly)) {
        if (notifier->type() == QSocketNotifier::Read)
            m_readNotifier = notifier;
    }
    if (auto *dispatcher = QAbstractEventDispatcher::instance(thread()))
        m_wakeWatch =
            connect(dispatcher, &QAbstractEventDispatcher::awake, this, &SerialLink::onWake);
    return true;
}

std::optional<NetworkAddress> SerialLink::networkAddress(const QString &portName)
{
    m_devicePath = PortName::devicePath(portName);
    m_error.clear();
    m_explanation.clear();
    std::optional<NetworkAddress> address = NetworkAddress::parse(portName);
    if (!address) {
        m_error = PortName::openErrorText(m_devicePath);
        m_explanation = OpenFailure::malformedAddress(m_devicePath);
    }
    return address;
}

bool SerialLink::startOpen(const QString &portName)
{
    if (!PortName::isNetwork(portName) || m_io->isOpen() || refuseWhileWaiting(portName))
        return false;
    const std::optional<NetworkAddress> address = networkAddress(portName);
    if (!address)
        return false;
    m_openingInBackground = true;
    m_net.startOpen(*address, m_networkTimeoutMs);
    return true;
}

void SerialLink::networkOpened()
{
    if (!std::exchange(m_openingInBackground, false))
        return; // open() waits for it itself
    m_io = &m_net;
    startSession();
    emit opened();
}

void SerialLink::networkOpenFailed()
{
    if (!std::exchange(m_openingInBackground, false))
        return;
    m_error = PortName::openErrorText(m_devicePath);
    if (const std::optional<NetworkAddress> address = NetworkAddress::parse(m_devicePath))
        m_explanation = OpenFailure::networkExplanation(*address, m_net.failure(), m_net.detail(),
                                                        m_networkTimeoutMs);
    emit openFailed();
}

bool SerialLink::refuseWhileWaiting(const QString &portName)
{
    // open() waits for a gateway with the event loop running, and a timer of the program (a
    // reconnect watch's look) may ask for a port meanwhile: opened, it would be left open
    // beside the line the waiting open then takes. The open under way keeps the link.
    if (!m_waitingForNetwork)
        return false;
    m_error = PortName::openErrorText(PortName::devicePath(portName));
    m_explanation =
        QStringLiteral("Trwa otwieranie portu %1; poczekaj, aż się skończy.").arg(m_devicePath);
    return true;
}

bool SerialLink::openNetwork(const QString &portName)
{
    m_openingInBackground = false;
    const std::optional<NetworkAddress> address = networkAddress(portName);
    if (!address)
        return false;
    m_waitingForNetwork = true;
    const bool opened = m_net.open(*address, m_networkTimeoutMs);
    m_waitingForNetwork = false;
    if (!opened) {
        m_error = PortName::openErrorText(m_devicePath);
        m_explanation = OpenFailure::networkExplanation(*address, m_net.failure(), m_net.detail(),
                                                        m_networkTimeoutMs);
        return false;
    }
    m_error.clear();
    m_explanation.clear();
    m_io = &m_net;
    startSession();
    return true;
}

void SerialLink::startSession()
{
    m_lossQueued = false;
    m_writeFailureQueued = false;
    m_wakesSinceDelivery = 0;
    m_readNotifier = nullptr;
    m_talkStartMs = -1;
    m_lastDeliveryMs = -1;
    m_sentMs = -1;
    // A new connection, perhaps to another controller, starts as a new link: nothing known
    // of its talk's lines.
    m_lastDelivered = '\n';
    m_sinceLineEnd = kLongestTalkLine;
}

void SerialLink::close()
{
    if (std::exchange(m_openingInBackground, false))
        m_net.close();
    if (!m_io->isOpen())
        return;
    // Whatever already arrived belongs to the console, even when the user closes the port:
    // bytes a pause left in the kernel's buffer too, which came after the port's own.
    if (m_io->bytesAvailable() > 0)
        m_held.append(m_io->readAll());
    if (isReadingPaused())
        takeWaiting();
    disconnect(m_wakeWatch);
    m_clock->stopFrames();
    m_io->close();
    deliver();
}

bool SerialLink::send(const QByteArray &bytes)
{
    if (!m_io->isOpen()) {
        m_writeError = QStringLiteral("port jest zamknięty");
        return false;
    }
    // The answer to this line is read as it comes. Three requests are answered by a framed
    // reply; any other line by a line.
    m_sentMs = m_clock->nowMs();
    // Typed into the console (CR) or sent by the program (CR LF), the same request.
    QByteArrayView line(bytes);
    while (line.endsWith('\r') || line.endsWith('\n'))
        line.chop(1);
    m_answerFrame = line == Commands::readSettings()  ? &ReplyScanner::SettingsDumpFrame
                    : line == Commands::readInputs()  ? &ReplyScanner::InputReadingFrame
                    : line == Commands::readNumbers() ? &ReplyScanner::NumberListFrame
                                                      : nullptr;
    m_answerTailSize = 0;
    m_answerFrameBegun = false;
    m_answerSkip = undeliveredBytes();
    m_answerEcho = line.toByteArray();
    m_answerLine.resize(0);
    m_answerLineOpen = m_answerLineFromStart = m_answerLineDone = false;
    m_answerAtLineStart = m_lastDelivered == '\r' || m_lastDelivered == '\n';
    m_answerTalkHasLines = m_sinceLineEnd < kLongestTalkLine;
    if (isReadingPaused())
        resumeReading();
    // Out on the wire now, not on the event loop's next turn: talk the controller writes in
    // between would come after the send and be taken for the answer. Only while the kernel
    // takes bytes, as the port's own write would wait for that, and while the port holds
    // nothing of an earlier line, which this one follows.
    //
    // The port writes what the kernel did not take from its write notifier, on the readiness
    // the event loop found before this turn's handlers ran; a write here may have filled the
    // kernel since, and the port takes the EAGAIN of its next write for a lost device. So the
    // port's last write is closed first (nothing of it is left, so nothing is written) and its
    // notifier goes off: the port's write arms it afresh, with no readiness found before.
    const bool writeNow = !isNetwork() && m_port.bytesToWrite() == 0;
    if (writeNow)
        m_port.flush();
    m_sending = true;
    const qint64 written = m_io->write(bytes);
    m_sending = false;
    if (written != bytes.size()) {
        m_writeError = isNetwork() ? QStringLiteral("połączenie sieciowe jest zamknięte")
                                   : m_port.errorString();
        return false;
    }
    // The line is the port's now: what its write finds (a line hung up, a vanished adapter) is
    // reported as when the port writes it later, by writeFailed() or deviceLost(), and not
    // by the caller as well.
    if (writeNow && canWriteNow())
        m_port.flush();
    return true;
}

bool SerialLink::flush(int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (m_io->isOpen() && m_io->bytesToWrite() > 0) {
        const qint64 left = timeoutMs - waited.elapsed();
        if (left <= 0 || !m_io->waitForBytesWritten(int(left)))
            break;
    }
    return !m_io->isOpen() || m_io->bytesToWrite() == 0;
}

void SerialLink::deliver()
{
    if (m_delivering)
        return; // the running delivery picks these bytes up when its handler returns
    m_delivering = true;
    qint64 largest = 0;
    qint64 largestUnasked = 0; // of the chunks that came while no answer was awaited
    bool kernelFilled = false; // a frame's read found the kernel's buffer full
    for (;;) {
        QByteArray chunk;
        if (!m_held.isEmpty())
            chunk = m_held.takeFirst();
        else if (!m_frame.isEmpty()) {
            chunk.swap(m_frame); // its storage comes back below
            kernelFilled = kernelFilled || chunk.size() >= kKernelBufferBytes;
        } else if (m_io->isOpen() && m_io->bytesAvailable() > 0)
            chunk = m_io->readAll();
        if (chunk.isEmpty())
            break;
        m_wakesSinceDelivery = 0;
        largest = std::max<qint64>(largest, chunk.size());
        // Through a network gateway, where the reads are cut wherever the gateway and the
        // network happened to cut them, a framed reply followed by more text in the same read
        // ends a piece of its own: the scanner knows a reply only by how the text ends. A
        // local line's chunks go on as the port reads them.
        const QList<qsizetype> ends =
            isNetwork() ? ReplyScanner::replyEnds(chunk) : QList<qsizetype>();
        if (!ends.isEmpty()) {
            // The pieces go first, ahead of anything held, and come round one at a time.
            QList<QByteArray> pieces;
            qsizetype from = 0;
            for (const qsizetype end : ends) {
                pieces.append(chunk.mid(from, end - from));
                from = end;
            }
            pieces.append(chunk.mid(from));
            m_held = pieces + m_held;
            continue;
        }
        if (m_sentMs < 0)
            largestUnasked = std::max<qint64>(largestUnasked, chunk.size());
        const bool answered = watchForAnswer(chunk);
        m_lastDelivered = chunk.back();
        const qsizetype lastEnd = lastLineEnd(chunk);
        m_sinceLineEnd = lastEnd >= 0 ? chunk.size() - 1 - lastEnd
                                      : std::min(m_sinceLineEnd + chunk.size(), kLongestTalkLine);
        const bool talkLineEnded = std::exchange(m_answerTalkLineEnded, false);
        emit received(chunk);
        if (answered)
            emit answerEnded();
        else if (talkLineEnded)
            emit answerMayHaveCome();
        // The next frame reads into the same storage, unless a handler kept the chunk (it
        // is shared then) or bytes were taken meanwhile (a close from a handler).
        if (m_frame.isEmpty() && !chunk.isDetached())
            chunk = QByteArray();
        if (m_frame.isEmpty()) {
            m_frame.swap(chunk);
            m_frame.resize(0);
        }
    }
    m_delivering = false;
    if (largest > 0)
        paceAfter(largest, largestUnasked, kernelFilled);
}

bool SerialLink::watchForAnswer(const QByteArray &chunk)
{
    if (m_sentMs < 0)
        return false;
    // The last bytes delivered since the send: enough to tell a frame's end or the prompt.
    const qsizetype take = std::min<qsizetype>(chunk.size(), kAnswerTailBytes);
    const int keep = int(std::min<qsizetype>(m_answerTailSize, kAnswerTailBytes - take));
    std::memmove(m_answerTail, m_answerTail + m_answerTailSize - keep, size_t(keep));
    std::memcpy(m_answerTail + keep, chunk.constData() + chunk.size() - take, size_t(take));
    m_answerTailSize = keep + int(take);
    const QByteArrayView tail(m_answerTail, m_answerTailSize);
    const char last = tail.isEmpty() ? '\0' : tail.back();
    if (m_answerFrame && !m_answerFrameBegun) {
        // What had come before the send is talk, not the reply.
        const qsizetype skip = std::min<qsizetype>(m_answerSkip, chunk.size());
        m_answerSkip -= skip;
        m_answerFrameBegun =
            QByteArrayView(chunk).sliced(skip).contains(m_answerFrame->startMarker);
    }
    if (m_answerFrameBegun)
        m_answerMovedMs = m_clock->nowMs();
    const bool lineDone = !m_answerFrame && answerLineEnded(chunk);
    const bool answered = ReplyScanner::endsWithLoginPrompt(tail) ||
                          (m_answerFrame ? ReplyScanner::endsWithFrame(tail, *m_answerFrame)
                                         : lineDone && (last == '\r' || last == '\n'));
    if (answered) {
        m_sentMs = -1;
        m_answerEcho.clear(); // it may have been the controller's code
    }
    return answered;
}

bool SerialLink::answerLineEnded(QByteArrayView chunk)
{
    if (m_answerLineDone)
        return true;
    // What had come before the send is talk; it only tells where a line starts.
    const qsizetype skip = std::min<qsizetype>(m_answerSkip, chunk.size());
    m_answerSkip -= skip;
    if (skip > 0) {
        m_answerAtLineStart = chunk[skip - 1] == '\r' || chunk[skip - 1] == '\n';
        const qsizetype lastEnd = lastLineEnd(chunk.first(skip));
        m_answerTalkHasLines =
            (lastEnd >= 0 ? skip - 1 - lastEnd : m_sinceLineEnd + skip) < kLongestTalkLine;
    }
    for (qsizetype i = skip; i < chunk.size(); ++i) {
        const char c = chunk[i];
        if (c == '\r' || c == '\n') {
            // A line ended: the answer's, unless it was the sent line coming back whole, or
            // the rest of a line of talk under way at the send.
            const bool echo = m_answerLineFromStart && m_answerLine == m_answerEcho;
            const bool restOfTalk = !m_answerLineFromStart && m_answerTalkHasLines;
            if (m_answerLineOpen && !echo && !restOfTalk) {
                m_answerLineDone = true;
                return true;
            }
            m_answerTalkLineEnded = m_answerTalkLineEnded || (m_answerLineOpen && restOfTalk);
            m_answerLineOpen = false;
            m_answerAtLineStart = true;
            m_answerLine.resize(0);
        } else {
            if (!m_answerLineOpen) {
                m_answerLineOpen = true;
                m_answerLineFromStart = m_answerAtLineStart;
            }
            if (m_answerLine.size() <= m_answerEcho.size())
                m_answerLine.append(c);
        }
    }
    return false;
}

bool SerialLink::canWriteNow() const
{
    pollfd ready{int(m_port.handle()), POLLOUT, 0};
    return ready.fd >= 0 && ::poll(&ready, 1, 0) == 1 && (ready.revents & POLLOUT);
}

qint64 SerialLink::undeliveredBytes() const
{
    if (!m_io->isOpen())
        return 0;
    qint64 bytes = m_frame.size() + m_io->bytesAvailable();
    for (const QByteArray &held : m_held)
        bytes += held.size();
    int waiting = 0;
    if (!isNetwork() && m_port.handle() >= 0 &&
        ::ioctl(int(m_port.handle()), FIONREAD, &waiting) == 0)
        bytes += waiting;
    return bytes;
}

void SerialLink::paceAfter(qint64 delivered, qint64 unasked, bool kernelFilled)
{
    const qint64 now = m_clock->nowMs();
    // A flood nobody asked for says the bytes come faster than a talking controller's; its
    // next read may well be small because it is read the moment it comes. Pausing then would
    // hold the flood to a kernel buffer a frame, so the talk counts as steady again only after
    // a while of small chunks. A big answer (a settings dump) is no flood.
    // A frame's bytes waited in the kernel however late the frame ended: the talk went on.
    const bool silence = m_lastDeliveryMs < 0 ||
                         (!m_deliveringFrame && now - m_lastDeliveryMs >= m_pacing.talkGapMs);
    const qint64 sinceMs = silence ? -1 : now - m_lastDeliveryMs;
    if (silence || isFlood(unasked, sinceMs, kernelFilled))
        m_talkStartMs = now;
    m_lastDeliveryMs = now;
    const bool steady = now - m_talkStartMs >= m_pacing.steadyAfterMs;
    if (m_sentMs >= 0 && answerWaitOver(now)) {
        m_sentMs = -1; // no answer came in time: the talk is read in frames again
        m_answerEcho.clear();
    }
    if (!m_io->isOpen() || !m_readNotifier || isFlood(delivered, sinceMs, kernelFilled) ||
        !steady || m_sentMs >= 0) {
        resumeReading();
        return;
    }
    // The frames follow one another on the running timer: the notifier stays off, and the
    // event loop's set of descriptors stays as it is, for as long as the talk goes on.
    if (m_readNotifier->isEnabled())
        m_readNotifier->setEnabled(false);
    if (!m_clock->framesRunning())
        m_clock->startFrames(m_pacing.frameMs);
}

bool SerialLink::isFlood(qint64 bytes, qint64 sinceMs, bool kernelFilled) const
{
    if (bytes < m_pacing.smallChunk)
        return false;
    // Only a read of the kernel's buffer is capped by it: what the port read on behind a
    // dialog is as big as the dialog was long.
    if (sinceMs < 0 || kernelFilled)
        return true;
    // A quarter over the line's rate: the adapter hands its bytes on in bursts of its own.
    return double(bytes) > m_pacing.lineBytesPerMs * double(sinceMs) * 1.25;
}

void SerialLink::endPause()
{
    // What came during the frame is read here, in the timer's own wake-up, straight from the
    // descriptor: reading through the port would switch its notifier on again. The delivery
    // keeps the frames going, or ends them; a frame that brought nothing ends them. During a
    // delivery (a handler's dialog runs the event loop) the port reads on, as without pacing,
    // and what piles up goes out as one chunk when the handler returns.
    if (!m_delivering && m_port.isOpen() && m_readNotifier && takeWaiting()) {
        m_deliveringFrame = true;
        deliver();
        m_deliveringFrame = false;
        return;
    }
    resumeReading();
}

bool SerialLink::takeWaiting()
{
    const int fd = int(m_port.handle());
    if (fd < 0)
        return false;
    // The port's descriptor does not block: a read takes what waits and returns at once, with
    // nothing (0 or EAGAIN) when nothing waits. A failure is left to the port: with its
    // notifier on again it reads, fails and reports.
    // Straight into the frame's own storage, which the deliveries hand back: no allocation
    // from frame to frame.
    constexpr qsizetype kReadSize = 4096;
    const qsizetype before = m_frame.size();
    for (;;) {
        const qsizetype at = m_frame.size();
        m_frame.resize(at + kReadSize);
        const ssize_t got = ::read(fd, m_frame.data() + at, size_t(kReadSize));
        m_frame.resize(at + std::max<qsizetype>(got, 0));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < kReadSize)
            break;
    }
    return m_frame.size() > before;
}

void SerialLink::resumeReading()
{
    m_clock->stopFrames();
    // Bytes that came during the pause make the notifier fire at once.
    if (m_readNotifier && m_port.isOpen())
        m_readNotifier->setEnabled(true);
}

void SerialLink::onWake()
{
    if (++m_wakesSinceDelivery < kWakesPerCheck || m_checkQueued)
        return;
    m_wakesSinceDelivery = 0;
    // Asked outside the dispatcher's own signal: losing the device runs the window's
    // handlers, which may open a dialog.
    m_checkQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_checkQueued = false;
        checkHangUp();
    });
}

void SerialLink::checkHangUp()
{
    if (!m_port.isOpen())
        return;
    pollfd pfd{int(m_port.handle()), POLLIN, 0};
    if (pfd.fd < 0 || ::poll(&pfd, 1, 0) <= 0)
        return;
    if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))
        loseDevice(QStringLiteral("Hang-up"));
}

void SerialLink::onError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::ReadError:
    case QSerialPort::ResourceError:
        // Reported from inside the port's own read handler, and possibly thousands of times
        // a second: handle it once, outside.
        if (!m_lossQueued && m_port.isOpen()) {
            m_lossQueued = true;
            const QString reason = m_port.errorString();
            QTimer::singleShot(0, this, [this, reason] { loseDevice(reason); });
        }
        break;
    case QSerialPort::WriteError:
        if (!m_sending) // a failure inside send() is told to its caller
            reportWriteFailure(m_port.errorString());
        break;
    default:
        break;
    }
}

void SerialLink::loseDevice(const QString &reason)
{
    if (!m_io->isOpen())
        return;
    close();
    emit deviceLost(reason);
}

void SerialLink::reportWriteFailure(const QString &reason)
{
    if (m_writeFailureQueued)
        return;
    m_writeFailureQueued = true;
    QTimer::singleShot(0, this, [this, reason] {
        emit writeFailed(reason);
        m_writeFailureQueued = false;
    });
}
