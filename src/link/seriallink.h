#pragma once

#include "portlist.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSerialPort>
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
// Nothing runs while the line is silent: the open, idle program never wakes up.
class SerialLink : public QObject
{
    Q_OBJECT

public:
    explicit SerialLink(QObject *parent = nullptr);
    ~SerialLink() override;

    bool isOpen() const { return m_port.isOpen(); }
    QString devicePath() const { return m_devicePath; }

    // Opens the device named by the port box text; on failure errorString() holds
    // "Could not open device " and the device path tried, and openErrorMessage() that line
    // with why below it (OpenFailure), told from the device as it was at that moment.
    bool open(const QString &portName);
    void close();
    QString errorString() const { return m_error; }
    QString openErrorMessage() const { return m_error + QLatin1Char('\n') + m_explanation; }
    // The devices named when the one asked for is missing.
    void setPortSource(PortList::Source source) { m_portSource = std::move(source); }
    // Bytes read from the device and not yet delivered.
    qint64 bytesWaiting() const { return m_port.isOpen() ? m_port.bytesAvailable() : 0; }

    // One command line in one write. False when the port is closed or the write fails at
    // once, with the reason in writeError(); the caller reports it. A failure found later,
    // while the port flushes what was written, is reported through writeFailed().
    bool send(const QByteArray &bytes);
    QString writeError() const { return m_writeError; }

signals:
    void received(const QByteArray &chunk);
    void deviceLost(const QString &reason);
    void writeFailed(const QString &reason);

private:
    void deliver();
    void onError(QSerialPort::SerialPortError error);
    void onWake();
    void checkHangUp();
    void loseDevice(const QString &reason);
    void reportWriteFailure(const QString &reason);

    QSerialPort m_port;
    // Newer Qt versions may spin on a hung-up line without reporting any error: the port's
    // read notifier fires again and again and nothing is read. Such a spin wakes the event
    // loop thousands of times a second, so the descriptor is asked whether the far end is
    // still there once the loop has woken kWakesPerCheck times with no byte delivered. A
    // silent line never wakes the loop, and a talking one delivers bytes, so neither pays.
    static constexpr int kWakesPerCheck = 1000;
    QMetaObject::Connection m_wakeWatch;
    int m_wakesSinceDelivery = 0;
    bool m_checkQueued = false;
    QString m_devicePath;
    QString m_error;
    QString m_explanation;
    PortList::Source m_portSource = PortList::systemSource();
    bool m_delivering = false;
    bool m_lossQueued = false;
    bool m_writeFailureQueued = false;
    bool m_sending = false;
    QString m_writeError;
    // Bytes taken out of the port when it had to be closed in the middle of a delivery.
    QList<QByteArray> m_held;
};
