// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "networkport.h"
#include "paceclock.h"
#include "portlist.h"

#include "replies/replyscanner.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

// The one owner of the serial port: 115200 baud, 8 data bits, no parity, one stop bit, no
// flow control. It maps the port box's text to a device, opens and closes it, writes each
// command in one write, and hands received bytes on one chunk at a time.
//
// Receiving never re-enters: while a received() handler runs (and anything it opens, a modal
// dialog included), no further chunk is delivered; bytes that arrive meanwhile follow, all of
// them and in order, as soon as the handler returns. QIODevice::readyRead is not emitted again
// for bytes that arrive inside a nested event loop of its own slot, so after each delivery the
// link itself reads what is waiting.
//
// A device that vanishes (a pulled USB adapter, the far end of a pseudo-terminal closed) shows
// up as a read or resource error, often repeated in a tight loop, or only as a hang-up: the
// link then closes the port once and reports deviceLost(). Bytes received before stay
// delivered.
//
// A port name "rfc2217://HOST:PORT" or "tcp://HOST:PORT" reaches a line behind a network
// gateway (NetworkPort): received(), send(), close() and deviceLost() behave as on a local
// port; the server closing or the connection dropping is the device lost. Such a line is
// never paced (its bytes wait in the port, not in a kernel buffer the link could leave full).
//
// Nothing runs while the line is silent: the open, idle program never wakes up.
//
// Pacing: a controller at 115200 baud that talks on its own all day arrives as a hundred small
// chunks a second, and every chunk wakes the program, runs the scanner and asks for a repaint.
// Once such talk has gone on for a while, the link reads in display frames: the bytes wait in
// the kernel's buffer, and what came during a frame goes out as one chunk at its end, while
// small chunks keep coming: 12 or 13 wake-ups a second, and each delivered chunk is painted
// at once. A reply is recognised only when it ends a chunk, and replies answer our
// commands, so after every send, and at the start of any talk, each chunk is delivered as it
// comes, exactly as without pacing; a send also ends a pause at once. After a send that lasts
// until the answer's end has arrived at the end of a chunk (a line end; for a request of a
// settings dump, an input reading or the number list, that reply's frame; or the login
// prompt), or answerWaitMs has passed. A flood never starts a pause: a chunk of smallChunk
// bytes or more that the line could not have carried since the last delivery at its full
// rate, or that ends a silence, or a frame's read that fills the kernel's buffer. After one
// that was no answer the talk is steady again only once the chunks have been small for
// steadyAfterMs: a flood's next read may be small. A frame read late holds the talk of its
// whole wait, and the talk that piled up behind a dialog all of the dialog's: neither is a
// flood. The pacing goes by a PaceClock, which a test can replace with one it moves on by
// hand.
class SerialLink : public QObject
{
    Q_OBJECT

public:
    struct Pacing
    {
        int frameMs = 80;         // how long the bytes of a frame wait in the kernel: as
                                  // long as a change may wait for the console's sync
        int steadyAfterMs = 1000; // how long the talk must have gone on first
        int talkGapMs = 100;      // a silence this long ends the talk (a frame read late by a
                                  // busy event loop is no silence: its bytes were waiting)
        int answerWaitMs = 1000;  // after a send, every chunk as it comes until the answer, or
                                  // for this long (from the last bytes of a framed reply)
        int answerLongestMs = 5000; // but never longer than this from the send
        qint64 smallChunk = 2048;   // a chunk smaller than this is always the talk's: over
                                    // two frames of the line's full rate
        double lineBytesPerMs = 11.52; // the line's full rate: 115200 baud, ten bits a byte
    };

    explicit SerialLink(QObject *parent = nullptr);
    ~SerialLink() override;

    bool isOpen() const { return m_io->isOpen(); }
    bool isNetwork() const { return m_io == &m_net; }
    QString devicePath() const { return m_devicePath; }

    // Opens the device named by the port box text; on failure errorString() holds
    // "Could not open device " and the device path tried, and openErrorMessage() that line
    // with why below it (OpenFailure), told from the device as it was at that moment.
    bool open(const QString &portName);
    // Opens a line behind a network gateway without waiting, for tries that must not hold the
    // window up (reconnecting): opened() or openFailed() follows from the event loop. False at
    // once for a name that is not a network address, or while the link is open. open() or
    // close() gives the try up.
    bool startOpen(const QString &portName);
    bool isOpening() const { return m_net.isOpening(); }
    void close();
    QString errorString() const { return m_error; }
    QString openErrorMessage() const { return m_error + QLatin1Char('\n') + m_explanation; }
    // The devices named when the one asked for is missing.
    void setPortSource(PortList::Source source) { m_portSource = std::move(source); }
    // Bytes read from the device and not yet delivered.
    qint64 bytesWaiting() const { return m_io->isOpen() ? m_io->bytesAvailable() : 0; }

    // One command line in one write. False when the port is closed or does not take the line,
    // with the reason in writeError(); the caller reports it. A failure of the write on the
    // line, at once or later while the port writes what the kernel did not take, is not the
    // caller's to report: it comes through writeFailed(), or deviceLost() for a line hung up.
    bool send(const QByteArray &bytes);
    QString writeError() const { return m_writeError; }
    // Waits up to timeoutMs until the port has handed every byte sent to the device, so that
    // a close that follows leaves no line half-written; false when some bytes are still
    // waiting.
    bool flush(int timeoutMs);

    void setPacing(const Pacing &pacing) { m_pacing = pacing; }
    // The clock the pacing goes by, owned by the caller; null gives the link's own.
    void setPaceClock(PaceClock *clock);
    // True from a send until its answer has arrived or the answer's wait has passed.
    bool isAwaitingAnswer() const;
    // How long an open over the network may wait for the connection and the server's answer
    // to the serial settings.
    void setNetworkTimeout(int ms) { m_networkTimeoutMs = ms; }
    // True while reading goes by frames: the bytes wait in the kernel for the frame's end.
    bool isReadingPaused() const { return m_clock->framesRunning(); }

signals:
    // The outcome of startOpen(); on failure openErrorMessage() says why.
    void opened();
    void openFailed();
    void received(const QByteArray &chunk);
    void deviceLost(const QString &reason);
    void writeFailed(const QString &reason);
    // The chunk just received ended the answer to the last send: whoever shows it should show
    // it now, not with the next frame.
    void answerEnded();
    // The chunk just received ended the rest of a line of talk under way at the send. That is
    // mostly talk, and the answer's wait goes on; but a controller that writes its answer into
    // the middle of a line of its talk has just answered with it, so it is worth showing now.
    void answerMayHaveCome();

private:
    bool openNetwork(const QString &portName);
    // False unless a network open() is waiting; then the open asked for now is refused.
    bool refuseWhileWaiting(const QString &portName);
    std::optional<NetworkAddress> networkAddress(const QString &portName);
    void networkOpened();
    void networkOpenFailed();
    void startSession();
    void deliver();
    // After a delivery: its biggest chunk, the biggest that came while no answer was awaited,
    // and whether a frame's read found the kernel's buffer full.
    void paceAfter(qint64 delivered, qint64 unasked, bool kernelFilled);
    // A chunk that came faster than the line carries talk: sinceMs after the last delivery,
    // or after a silence when sinceMs is negative.
    bool isFlood(qint64 bytes, qint64 sinceMs, bool kernelFilled) const;
    void endPause();
    // Reads what waits in the kernel into m_frame; false when nothing could be read.
    bool takeWaiting();
    void resumeReading();
    // Follows the delivered bytes while an answer is awaited, and ends the wait at its end:
    // true for the chunk that ended it.
    bool watchForAnswer(const QByteArray &chunk);
    // For an answer that is a line: true once a line of the answer has ended in what has been
    // delivered since the send.
    bool answerLineEnded(QByteArrayView chunk);
    bool answerWaitOver(qint64 now) const;
    // The local line's kernel takes bytes without waiting.
    bool canWriteNow() const;
    // Bytes received and not yet delivered: in the link, in the port and in the kernel.
    qint64 undeliveredBytes() const;
    void onError(QSerialPort::SerialPortError error);
    void onWake();
    void checkHangUp();
    void loseDevice(const QString &reason);
    void reportWriteFailure(const QString &reason);

    QSerialPort m_port;
    NetworkPort m_net;
    // The transport open or last opened: the local port or the network one.
    QIODevice *m_io = &m_port;
    int m_networkTimeoutMs = 5000;
    bool m_openingInBackground = false;
    bool m_waitingForNetwork = false; // open() waits for the gateway's answer
    // Newer Qt versions may spin on a hung-up line without reporting any error: the port's
    // read notifier fires again and again and nothing is read. Such a spin wakes the event
    // loop thousands of times a second, so the descriptor is asked whether the far end is
    // still there once the loop has woken kWakesPerCheck times with no byte delivered. A
    // silent line never wakes the loop, and a talking one delivers bytes, so neither pays.
    static constexpr int kWakesPerCheck = 1000;
    // Enough for the login prompt and for any frame's end markers and trailing bytes.
    static constexpr int kAnswerTailBytes = 8;
    // Talk whose last line end is this far back or further is text without line breaks.
    static constexpr qint64 kLongestTalkLine = 512;
    // What a tty's input buffer holds in raw mode: a read this big may have left more behind.
    static constexpr qint64 kKernelBufferBytes = 4095;
    QMetaObject::Connection m_wakeWatch;
    int m_wakesSinceDelivery = 0;
    bool m_checkQueued = false;
    QString m_devicePath;
    QString m_error;
    QString m_explanation;
    PortList::Source m_portSource = PortList::systemSource();
    bool m_delivering = false;
    bool m_deliveringFrame = false; // the delivery of what waited in the kernel for a frame
    bool m_lossQueued = false;
    bool m_writeFailureQueued = false;
    bool m_sending = false;
    QString m_writeError;
    // Bytes taken out of the port or the kernel and not yet delivered: at the end of a frame,
    // or when the port had to be closed in the middle of a delivery.
    QList<QByteArray> m_held;
    // What the last frame took from the kernel, delivered after m_held; between frames an
    // empty array that keeps its storage for the next.
    QByteArray m_frame;

    Pacing m_pacing;
    // The port's own read notifier: switched off, the port reads nothing and the kernel keeps
    // the bytes. A port without one is simply never paced.
    QPointer<QSocketNotifier> m_readNotifier;
    PaceClock m_ownClock{this};
    PaceClock *m_clock = &m_ownClock;
    // Times on m_clock; -1 for none.
    qint64 m_talkStartMs = -1;
    qint64 m_lastDeliveryMs = -1;
    qint64 m_sentMs = -1; // the last send whose answer is still awaited
    // The reply frame the last send asks for, if any, and the last bytes delivered since.
    const ReplyScanner::Frame *m_answerFrame = nullptr;
    // Once the awaited frame has begun, the wait counts from its latest bytes: a reply that
    // comes slowly is read as it comes to its end (up to answerLongestMs from the send), so that
    // its end closes a chunk of its own even with talk right behind it.
    bool m_answerFrameBegun = false;
    qint64 m_answerMovedMs = -1;
    char m_answerTail[kAnswerTailBytes] = {};
    int m_answerTailSize = 0;
    // A line's answer is the first line that ends after the send, but not the talk that had
    // already come when the line was sent (it may still wait in the kernel for its frame), nor
    // the controller's echo of the sent line. What came before the send still to be delivered,
    // the sent line as echoed, and the line arriving since.
    qint64 m_answerSkip = 0;
    QByteArray m_answerEcho;
    QByteArray m_answerLine;
    bool m_answerLineOpen = false;
    bool m_answerLineFromStart = false; // the open line began at a line's start
    bool m_answerAtLineStart = true;
    bool m_answerLineDone = false;
    // The talk has line ends (the last one less than kLongestTalkLine back at the send): the
    // rest of a line under way at the send is talk, as a controller finishes a message before
    // it answers.
    bool m_answerTalkHasLines = false;
    bool m_answerTalkLineEnded = false;       // in the chunk being delivered
    qint64 m_sinceLineEnd = kLongestTalkLine; // bytes delivered since the last line end
    char m_lastDelivered = '\n';
};
