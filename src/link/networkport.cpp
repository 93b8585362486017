// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "networkport.h"

#include "gensioloop.h"
#include "peercertificate.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <gensio/gensio.h>
#include <gensio/gensio_control.h>
#include <gensio/gensio_err.h>
#include <gensio/sergensio.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

// One connection's state, shared by the port (its thread) and gensio's callbacks (the loop's
// thread). The port may close and go away while gensio still finishes with the connection, so
// the connection holds itself alive until gensio has freed its gensio, and reaches the port
// only through `port`, under the mutex the port takes to let go of it.
struct NetworkConnection
{
    std::mutex mutex;
    std::condition_variable drained;
    NetworkPort *port = nullptr; // null once the port let go
    QByteArray out;              // written by the port, not yet taken by gensio
    bool ended = false;          // no more bytes go out
    qsizetype unread = 0;        // received, not yet read by the port's reader
    bool readHeld = false;       // the socket is not read until the reader catches up
    QByteArray inbox;            // received, not yet taken by the port
    bool wakePort = true;        // the port waits to be told of new bytes (not in a frame)
    bool wakePosted = false;     // told, and it has not taken them yet
    bool tls = false;            // set before start: the server's certificate must be checked
    QString host;                // as typed: the name the certificate must carry
    QString trustedCa;           // where the CAs the ssl layer trusts are
    // Opened without COM port control, the settings asked again meanwhile.
    bool awaitingComPort = false;

    // Loop thread only.
    std::shared_ptr<NetworkConnection> self;
    gensio *io = nullptr;
    bool closing = false;
    bool announced = false; // the open's outcome has gone to the port
    int settingsAnswered = 0;
    int settingsRetries = 0; // the port settings asked again: COM port control not agreed yet
    static constexpr int kSettingsRetries = 20;
    static constexpr int kSettingsRetryMs = 50;
    // gensio's telnet layer gives the server this long, from the open, to answer the offer
    // of COM port control before it opens without it.
    static constexpr qint64 kTelnetAgreementWaitMs = 4000;
    QElapsedTimer sinceOpen;
    QStringList settingsRefused;
    bool peerChecked = false;   // TLS: the certificate verified and names the host
    QString certificateProblem; // TLS: why it was refused

    // Runs call(port) on the port's thread, unless the port has let go. Calls queued before
    // the port goes away are dropped with it by Qt.
    template <typename Call> void toPort(Call call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (port)
            QMetaObject::invokeMethod(
                port, [p = port, call = std::move(call)] { call(p); }, Qt::QueuedConnection);
    }

    void start(const QString &stack, bool rfc2217);
    void finish(); // closes and frees the gensio, then lets go of itself
    void settled(NetworkPort::Failure failure, const QString &detail)
    {
        announced = true;
        toPort(
            [keep = self, failure, detail](NetworkPort *p) { p->settle(keep, failure, detail); });
    }
    void opened();
    void settingDone(const char *what, unsigned int wanted, int err, unsigned int got);
    int event(int event, int err, const unsigned char *buf, gensiods *buflen,
              const char *const *auxdata);
    int checkPeer(gensio *at, int err, const char *const *auxdata);
    void openFailed(int err);
    void writeOut();
    void endOutput();
    // Reads the socket again, unless the reader is still behind.
    void resumeReading()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (readHeld)
                return;
        }
        if (io && !closing)
            gensio_set_read_callback_enable(io, true);
    }
};

namespace {

// gensio hands on at most 1024 bytes (TCP) or 4096 (Telnet) a read.
constexpr qsizetype kSmallRead = 512;

NetworkPort::Failure failureOf(int err)
{
    switch (err) {
    case GE_CONNREFUSE:
        return NetworkPort::Failure::Refused;
    case GE_NOTFOUND:
    case GE_NAME_ERROR:
    case GE_UNKNOWN_NAME_ERROR:
    case GE_NAME_INVALID:
    case GE_NAME_SERVER_FAILURE:
        return NetworkPort::Failure::HostNotFound;
    case GE_TIMEDOUT:
        return NetworkPort::Failure::TimedOut;
    case GE_CERTNOTFOUND:
    case GE_CERTINVALID:
    case GE_CERTEXPIRED:
    case GE_CERTREVOKED:
    case GE_NOCERT:
        return NetworkPort::Failure::Certificate;
    default:
        return NetworkPort::Failure::Other;
    }
}

QString gensioText(int err)
{
    return QString::fromUtf8(gensio_err_to_str(err));
}

} // namespace

void NetworkConnection::start(const QString &stack, bool rfc2217)
{
    if (tls && trustedCa.isEmpty()) {
        settled(NetworkPort::Failure::Certificate,
                QStringLiteral("w tym komputerze nie ma zaufanych certyfikatów CA"));
        self.reset();
        return;
    }
    // The name is looked up here, in the loop's thread: a slow name server never holds up the
    // window.
    int err = str_to_gensio(
        stack.toUtf8().constData(), GensioLoop::instance()->os(),
        [](gensio *, void *data, int event, int err, unsigned char *buf, gensiods *buflen,
           const char *const *auxdata) {
            return static_cast<NetworkConnection *>(data)->event(event, err, buf, buflen, auxdata);
        },
        this, &io);
    if (err) {
        io = nullptr;
        if (tls && err == GE_CERTNOTFOUND)
            settled(NetworkPort::Failure::Certificate,
                    QStringLiteral("nie udało się wczytać zaufanych certyfikatów CA z %1")
                        .arg(trustedCa));
        else
            settled(failureOf(err), gensioText(err));
        self.reset();
        return;
    }
    // Negative: no serial settings to agree; otherwise the number answered so far.
    settingsAnswered = rfc2217 ? 0 : -1;
    sinceOpen.start();
    err = gensio_open(
        io,
        [](gensio *, int err, void *data) {
            auto *c = static_cast<NetworkConnection *>(data);
            if (!err && c->tls && !c->peerChecked) {
                // Never a line to a server whose certificate was not looked at.
                c->certificateProblem = QStringLiteral("certyfikat serwera nie został sprawdzony");
                err = GE_CERTINVALID;
            }
            if (err) {
                c->openFailed(err);
                return;
            }
            if (!c->closing)
                c->opened();
        },
        this);
    if (err) {
        settled(failureOf(err), gensioText(err));
        gensio_free(io);
        io = nullptr;
        self.reset();
        return;
    }
}

void NetworkConnection::openFailed(int err)
{
    if (tls && !certificateProblem.isEmpty())
        settled(NetworkPort::Failure::Certificate, certificateProblem);
    else if (tls && !peerChecked && failureOf(err) == NetworkPort::Failure::Other)
        // Connected, but the handshake broke down before any certificate: no TLS there.
        settled(NetworkPort::Failure::NotTls, gensioText(err));
    else if (err == GE_REMCLOSE)
        // Hung up before the open was through (a Telnet server while its options were agreed):
        // told as a hang-up once open is.
        settled(failureOf(err), QStringLiteral("serwer zamknął połączenie"));
    else
        settled(failureOf(err), gensioText(err));
    finish();
}

int NetworkConnection::checkPeer(gensio *at, int err, const char *const *auxdata)
{
    // gensio has checked the chain against the trusted CAs (err says how it failed); the
    // certificate must also be issued for the host the name gives, which gensio leaves to us.
    if (err) {
        const QString why = auxdata && auxdata[0] ? QString::fromUtf8(auxdata[0]) : gensioText(err);
        switch (err) {
        case GE_CERTEXPIRED:
            certificateProblem = QStringLiteral("certyfikat serwera wygasł (%1)").arg(why);
            break;
        case GE_CERTREVOKED:
            certificateProblem = QStringLiteral("certyfikat serwera unieważniono (%1)").arg(why);
            break;
        case GE_CERTNOTFOUND:
            certificateProblem =
                QStringLiteral("certyfikat serwera nie jest podpisany przez zaufany urząd "
                               "certyfikacji (%1)")
                    .arg(why);
            break;
        default:
            certificateProblem = QStringLiteral("certyfikat serwera jest nieważny (%1)").arg(why);
        }
        return err;
    }
    QByteArray pem(16384, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        gensiods length = gensiods(pem.size());
        if (gensio_control(at, GENSIO_CONTROL_DEPTH_FIRST, true, GENSIO_CONTROL_CERT, pem.data(),
                           &length) != 0) {
            certificateProblem = QStringLiteral("serwer nie przedstawił certyfikatu");
            return GE_NOCERT;
        }
        const bool whole = length < gensiods(pem.size());
        pem.resize(qsizetype(length) + (whole ? 0 : 1));
        if (whole)
            break;
    }
    certificateProblem = PeerCertificate::hostProblem(pem, host);
    if (!certificateProblem.isEmpty())
        return GE_CERTINVALID;
    peerChecked = true;
    return 0;
}

void NetworkConnection::opened()
{
    // Reading goes on from here: the telnet layer takes the server's answers to the settings
    // from the incoming bytes, and the line's own bytes are kept for the port.
    gensio_set_read_callback_enable(io, true);
    if (settingsAnswered < 0) {
        settled(NetworkPort::Failure::None, QString());
        return;
    }
    sergensio *serial = gensio_to_sergensio(io);
    if (!serial) {
        settled(NetworkPort::Failure::SettingsRefused,
                QStringLiteral("serwer nie obsługuje RFC 2217"));
        finish();
        return;
    }
    // Each answer carries the value the server actually set. A request gensio refuses at
    // once is returned, not answered.
    auto ask = [this](const char *what, unsigned int wanted, auto call) {
        struct Request
        {
            NetworkConnection *connection;
            const char *what;
            unsigned int wanted;
        };
        auto *request = new Request{this, what, wanted};
        const int err = call(
            [](sergensio *, int err, unsigned int got, void *data) {
                auto *r = static_cast<Request *>(data);
                r->connection->settingDone(r->what, r->wanted, err, got);
                delete r;
            },
            request);
        if (err)
            delete request;
        return err;
    };
    const int err = ask("prędkość", 115200, [serial](sergensio_done done, void *data) {
        return sergensio_baud(serial, 115200, done, data);
    });
    // The telnet layer waits a few seconds for the server to agree to COM port control, then
    // opens without it; an agreement that comes later still switches it on (a busy server,
    // or the ssl layer still holding the record that carried it until it is read again). So
    // "not supported" is asked again a few times, reading meanwhile, before it counts. Not
    // when the layer opened before its wait was over: the server said no (DONT), and that is
    // told at once.
    const bool agreementWaitOver = sinceOpen.elapsed() >= kTelnetAgreementWaitMs;
    const bool retry = err == GE_NOTSUP && agreementWaitOver && settingsRetries < kSettingsRetries;
    {
        // The port's time-out, coming meanwhile, is the server's silence about COM port
        // control, not about the connection.
        std::lock_guard<std::mutex> lock(mutex);
        awaitingComPort = retry;
    }
    if (retry) {
        ++settingsRetries;
        toPort([keep = self](NetworkPort *p) {
            QTimer::singleShot(kSettingsRetryMs, p, [keep] {
                if (GensioLoop *loop = GensioLoop::instance())
                    loop->post([keep] {
                        if (!keep->closing)
                            keep->opened();
                    });
            });
        });
        return;
    }
    if (err)
        settingDone("prędkość", 115200, err, 0);
    auto askRest = [&](const char *what, unsigned int wanted, auto call) {
        if (const int refused = ask(what, wanted, call))
            settingDone(what, wanted, refused, 0);
    };
    askRest("bity danych", 8, [serial](sergensio_done done, void *data) {
        return sergensio_datasize(serial, 8, done, data);
    });
    askRest("parzystość", SERGENSIO_PARITY_NONE, [serial](sergensio_done done, void *data) {
        return sergensio_parity(serial, SERGENSIO_PARITY_NONE, done, data);
    });
    askRest("bity stopu", 1, [serial](sergensio_done done, void *data) {
        return sergensio_stopbits(serial, 1, done, data);
    });
    askRest("kontrola przepływu", SERGENSIO_FLOWCONTROL_NONE,
            [serial](sergensio_done done, void *data) {
                return sergensio_flowcontrol(serial, SERGENSIO_FLOWCONTROL_NONE, done, data);
            });
}

void NetworkConnection::settingDone(const char *what, unsigned int wanted, int err,
                                    unsigned int got)
{
    if (closing)
        return;
    // The server declined COM port control altogether: said once, not for every setting.
    const QString noComPort = NetworkPort::noComPortControl();
    if (err == GE_NOTSUP) {
        if (!settingsRefused.contains(noComPort))
            settingsRefused << noComPort;
    } else if (err)
        settingsRefused << QStringLiteral("%1: %2").arg(QString::fromUtf8(what), gensioText(err));
    else if (got != wanted)
        settingsRefused << QStringLiteral("%1: %2 zamiast %3")
                               .arg(QString::fromUtf8(what))
                               .arg(got)
                               .arg(wanted);
    if (++settingsAnswered < 5)
        return;
    if (!settingsRefused.isEmpty()) {
        settled(NetworkPort::Failure::SettingsRefused, settingsRefused.join(QStringLiteral("; ")));
        finish();
        return;
    }
    settled(NetworkPort::Failure::None, QString());
}

int NetworkConnection::event(int event, int err, const unsigned char *buf, gensiods *buflen,
                             const char *const *auxdata)
{
    switch (event) {
    case GENSIO_EVENT_POSTCERT_VERIFY:
        return checkPeer(io, err, auxdata);
    case GENSIO_EVENT_READ:
        if (closing) {
            gensio_set_read_callback_enable(io, false);
            return 0;
        }
        if (err) {
            // The server closed, or the connection broke: told once, after the bytes before.
            const QString reason =
                err == GE_REMCLOSE ? QStringLiteral("serwer zamknął połączenie") : gensioText(err);
            // Closed while the settings were still being agreed: the open fails at once
            // rather than at the time-out.
            if (!announced)
                settled(NetworkPort::Failure::Other, reason);
            else
                toPort([keep = self, reason](NetworkPort *p) { p->drop(keep, reason); });
            finish();
            return 0;
        }
        if (*buflen > 0) {
            const QByteArray bytes(reinterpret_cast<const char *>(buf), qsizetype(*buflen));
            bool hold = false;
            bool wake = false;
            bool frame = false;
            {
                std::lock_guard<std::mutex> lock(mutex);
                inbox.append(bytes);
                unread += bytes.size();
                if (unread >= NetworkPort::kReadAhead && !readHeld)
                    hold = readHeld = true;
                // While the port reads in frames it takes the inbox at each frame's end, and
                // is not woken for every packet.
                wake = wakePort && !wakePosted;
                if (wake)
                    wakePosted = true;
                // A small read while the port reads in frames is talk at the line's pace:
                // the rest of the frame's bytes wait in the socket, read in one go when the
                // frame ends (NetworkPort::endFrame), rather than a wake-up of this thread
                // for every packet. Full reads (a flood, a backlog) go on at full speed.
                // Not over TLS: gensio's ssl layer, its reading switched off and on again,
                // at times sat for seconds on records it had already taken from the socket
                // (tst_tlslink: 19 KB late by 6 to 9 s in half the runs).
                frame = !wakePort && bytes.size() < kSmallRead && !tls;
            }
            if (wake)
                toPort([keep = self](NetworkPort *p) { p->take(keep); });
            // The reader is behind: the bytes stay in the socket, and TCP holds the server
            // back, until it has caught up (NetworkPort::readData lets go).
            if (hold || frame)
                gensio_set_read_callback_enable(io, false);
        }
        return 0;
    case GENSIO_EVENT_WRITE_READY:
        writeOut();
        return 0;
    default:
        return GE_NOTSUP;
    }
}

void NetworkConnection::writeOut()
{
    std::lock_guard<std::mutex> lock(mutex);
    while (!out.isEmpty() && io && !closing) {
        gensiods written = 0;
        const int err = gensio_write(io, &written, out.constData(), gensiods(out.size()), nullptr);
        if (err) {
            // The read side reports the broken connection; these bytes cannot go anywhere.
            out.clear();
            break;
        }
        if (written == 0)
            break;
        out.remove(0, qsizetype(written));
    }
    if (out.isEmpty() || !io || closing) {
        if (io)
            gensio_set_write_callback_enable(io, false);
        drained.notify_all();
    }
}

void NetworkConnection::endOutput()
{
    std::lock_guard<std::mutex> lock(mutex);
    ended = true;
    drained.notify_all();
}

void NetworkConnection::finish()
{
    if (closing)
        return;
    closing = true;
    endOutput();
    if (!io) {
        self.reset();
        return;
    }
    gensio_set_read_callback_enable(io, false);
    gensio_set_write_callback_enable(io, false);
    const int err = gensio_close(
        io,
        [](gensio *io, void *data) {
            auto *c = static_cast<NetworkConnection *>(data);
            gensio_free(io);
            c->io = nullptr;
            c->self.reset(); // may free c
        },
        this);
    if (err) { // already closed by gensio itself
        gensio_free(io);
        io = nullptr;
        self.reset();
    }
}

NetworkPort::NetworkPort(QObject *parent) : QIODevice(parent)
{
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, &NetworkPort::endFrame);
}

bool NetworkPort::pull() const
{
    if (!m_connection)
        return false;
    QByteArray bytes;
    {
        std::lock_guard<std::mutex> lock(m_connection->mutex);
        bytes.swap(m_connection->inbox);
        m_connection->wakePosted = false;
    }
    if (bytes.isEmpty())
        return false;
    m_in.append(bytes);
    m_unannounced = true;
    return true;
}

void NetworkPort::announce()
{
    m_unannounced = false;
    m_lastReady.start();
    emit readyRead();
}

void NetworkPort::setFramed(bool framed)
{
    std::lock_guard<std::mutex> lock(m_connection->mutex);
    m_connection->wakePort = !framed;
}

void NetworkPort::readFrame()
{
    if (GensioLoop *loop = GensioLoop::instance())
        loop->post([connection = m_connection] { connection->resumeReading(); });
}

void NetworkPort::endFrame()
{
    if (!m_connection || !m_connected)
        return;
    pull();
    if (!m_unannounced) {
        // The frame brought nothing: the next bytes are handed on as they come.
        setFramed(false);
        readFrame();
        if (!pull())
            return;
        setFramed(true);
    }
    m_frameTimer.start(kFrameMs);
    // What waits in the socket now comes in the next frame.
    readFrame();
    announce();
}

NetworkPort::~NetworkPort()
{
    close();
}

bool NetworkPort::open(const NetworkAddress &address, int timeoutMs)
{
    startOpen(address, timeoutMs);
    // The caller wants the answer (the window's connection guard asks for the port to be open
    // before it sends): the event loop runs while it comes, so the window keeps painting and
    // the bytes of other work keep flowing, but a person's clicks and keys wait until it has.
    if (!m_settled) {
        QEventLoop wait;
        connect(this, &NetworkPort::opened, &wait, &QEventLoop::quit);
        connect(this, &NetworkPort::openFailed, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return m_settled && m_failure == Failure::None;
}

void NetworkPort::startOpen(const NetworkAddress &address, int timeoutMs)
{
    close();
    m_failure = Failure::None;
    m_detail.clear();
    m_settled = false;
    GensioLoop *loop = GensioLoop::instance();
    if (!loop) {
        m_failure = Failure::Other;
        m_detail = QStringLiteral("nie udało się uruchomić biblioteki gensio");
        m_settled = true;
        QMetaObject::invokeMethod(this, &NetworkPort::openFailed, Qt::QueuedConnection);
        return;
    }
    auto connection = std::make_shared<NetworkConnection>();
    connection->port = this;
    connection->self = connection;
    m_connection = connection;
    const bool rfc2217 = address.kind == NetworkAddress::Kind::Rfc2217;
    connection->tls = address.tls;
    connection->host = address.host;
    // gensio's ssl layer trusts no CA of its own: it is given the system's, in the stack.
    // Not through GENSIO_CONTROL_CERT_AUTH: in gensio 2.6 the verdict of a store set that way
    // is lost, and a certificate of any CA passes.
    if (address.tls)
        connection->trustedCa = PeerCertificate::trustedLocation();
    const QString stack = address.gensioString(connection->trustedCa);
    loop->post([connection, stack, rfc2217] { connection->start(stack, rfc2217); });
    if (!m_openTimer) {
        m_openTimer = new QTimer(this);
        m_openTimer->setSingleShot(true);
        connect(m_openTimer, &QTimer::timeout, this, &NetworkPort::timeOut);
    }
    m_timeoutMs = timeoutMs;
    m_openTimer->start(timeoutMs);
}

QString NetworkPort::noComPortControl()
{
    return QStringLiteral("serwer nie obsługuje ustawiania portu (RFC 2217)");
}

void NetworkPort::timeOut()
{
    if (m_settled || !m_connection)
        return;
    bool awaitingComPort = false;
    {
        std::lock_guard<std::mutex> lock(m_connection->mutex);
        awaitingComPort = m_connection->awaitingComPort;
    }
    if (awaitingComPort) {
        settle(m_connection, Failure::SettingsRefused, noComPortControl());
        return;
    }
    settle(m_connection, Failure::TimedOut,
           QStringLiteral("brak odpowiedzi w ciągu %1 s").arg(m_timeoutMs / 1000.0));
}

void NetworkPort::settle(const std::shared_ptr<NetworkConnection> &from, Failure failure,
                         const QString &detail)
{
    if (from != m_connection || m_settled)
        return;
    m_settled = true;
    m_failure = failure;
    m_detail = detail;
    m_openTimer->stop();
    if (failure != Failure::None) {
        detach();
        emit openFailed();
        return;
    }
    m_connected = true;
    m_lastReady.invalidate();
    QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    // Bytes that came with the answers to the settings.
    pull();
    if (!m_in.isEmpty())
        QMetaObject::invokeMethod(this, &NetworkPort::announce, Qt::QueuedConnection);
    emit opened();
}

void NetworkPort::take(const std::shared_ptr<NetworkConnection> &from)
{
    if (from != m_connection || !pull())
        return;
    // Bytes that come with the answers to the settings wait for the open to finish.
    if (!m_connected || m_frameTimer.isActive())
        return;
    // Bytes after a silence go on at once. Talk that goes on is handed on in frames, the
    // bytes of a frame together at its end: a controller sending all the time wakes the
    // window some thirty times a second rather than for every packet ser2net sends.
    if (m_lastReady.isValid() && m_lastReady.elapsed() < kFrameMs) {
        setFramed(true);
        m_frameTimer.start(int(kFrameMs - m_lastReady.elapsed()));
        return;
    }
    announce();
}

void NetworkPort::drop(const std::shared_ptr<NetworkConnection> &from, const QString &reason)
{
    if (from != m_connection || !m_connected)
        return;
    emit lost(reason);
}

void NetworkPort::detach()
{
    if (!m_connection)
        return;
    {
        std::lock_guard<std::mutex> lock(m_connection->mutex);
        m_connection->port = nullptr;
    }
    if (GensioLoop *loop = GensioLoop::instance())
        loop->post([connection = m_connection] { connection->finish(); });
    m_connection.reset();
}

void NetworkPort::close()
{
    if (m_openTimer)
        m_openTimer->stop();
    m_frameTimer.stop();
    // What came before the close still belongs to the reader (SerialLink::close reads it
    // first).
    detach();
    m_connected = false;
    m_in.clear();
    if (isOpen())
        QIODevice::close();
}

qint64 NetworkPort::bytesAvailable() const
{
    pull();
    return m_in.size() + QIODevice::bytesAvailable();
}

qint64 NetworkPort::bytesToWrite() const
{
    if (!m_connection)
        return 0;
    std::lock_guard<std::mutex> lock(m_connection->mutex);
    return m_connection->out.size();
}

bool NetworkPort::waitForBytesWritten(int msecs)
{
    if (!m_connection)
        return false;
    std::unique_lock<std::mutex> lock(m_connection->mutex);
    NetworkConnection &c = *m_connection;
    return c.drained.wait_for(lock, std::chrono::milliseconds(msecs), [&c] {
        return c.out.isEmpty() || c.ended;
    }) && c.out.isEmpty();
}

qint64 NetworkPort::readData(char *data, qint64 maxSize)
{
    pull();
    const qint64 n = std::min<qint64>(maxSize, m_in.size());
    memcpy(data, m_in.constData(), size_t(n));
    m_in.remove(0, qsizetype(n));
    if (n > 0 && m_connection) {
        bool release = false;
        {
            std::lock_guard<std::mutex> lock(m_connection->mutex);
            m_connection->unread -= n;
            if (m_connection->readHeld && m_connection->unread <= kReadAhead / 2) {
                m_connection->readHeld = false;
                release = true;
            }
        }
        if (release)
            readFrame();
    }
    return n;
}

qint64 NetworkPort::writeData(const char *data, qint64 maxSize)
{
    if (!m_connection)
        return -1;
    {
        std::lock_guard<std::mutex> lock(m_connection->mutex);
        if (m_connection->ended)
            return -1;
        m_connection->out.append(data, qsizetype(maxSize));
    }
    GensioLoop::instance()->post([connection = m_connection] {
        if (connection->io && !connection->closing)
            gensio_set_write_callback_enable(connection->io, true);
    });
    return maxSize;
}
