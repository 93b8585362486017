// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ser2netgateway.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

Ser2NetGateway::~Ser2NetGateway()
{
    kill();
}

quint16 Ser2NetGateway::closedPort()
{
    // A port the kernel hands out and that is closed again at once: free, and not one a
    // service of this machine is known to use.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

int Ser2NetGateway::listenOnLoopback(int backlog, quint16 *port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

bool Ser2NetGateway::listens(quint16 port)
{
    // Asked of the kernel rather than by connecting: a probe connection would open the line
    // and, with kickolduser, throw off a tool that got in first (a desk that reconnects while
    // the gateway starts again).
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray local =
        QByteArray("0100007F:") + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // sl local_address rem_address st: 0A is LISTEN.
        if (fields.size() > 3 && fields.at(1) == local && fields.at(3) == "0A")
            return true;
    }
    return false;
}

bool Ser2NetGateway::start(const QString &rawDevice, const QString &rfc2217Device, QString *error)
{
    m_rawPort = closedPort();
    m_rfc2217Port = closedPort();
    return launch(rawDevice, rfc2217Device, error);
}

bool Ser2NetGateway::restart(const QString &rawDevice, const QString &rfc2217Device, QString *error)
{
    kill();
    return launch(rawDevice, rfc2217Device, error);
}

bool Ser2NetGateway::launch(const QString &rawDevice, const QString &rfc2217Device, QString *error)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("ser2net"));
    if (program.isEmpty()) {
        *error = QStringLiteral("ser2net is not installed (scripts/setup.sh installs it)");
        return false;
    }
    const QString config = m_dir.filePath(QStringLiteral("ser2net.yaml"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    // "local": a pseudo-terminal has no modem lines to wait for; kickolduser: a new client
    // takes the line over from one still being closed; chardelay
    // off: by default ser2net holds the line's bytes back a little and sends the end of one
    // reply together with the start of the next, and the tool recognises a reply only when
    // it ends what was received (the gateway's configuration in the README says the same).
    const QString ssl =
        usesTls() ? QStringLiteral("ssl(key=%1,cert=%2),").arg(m_key, m_cert) : QString();
    file.write(QStringLiteral("connection: &raw\n"
                              "  accepter: %5tcp,127.0.0.1,%1\n"
                              "  connector: serialdev,%2,%6,local\n"
                              "  options:\n"
                              "    kickolduser: true\n"
                              "    chardelay: false\n"
                              "connection: &rfc2217\n"
                              "  accepter: telnet(rfc2217),%5tcp,127.0.0.1,%3\n"
                              "  connector: serialdev,%4,%6,local\n"
                              "  options:\n"
                              "    kickolduser: true\n"
                              "    chardelay: false\n")
                   .arg(m_rawPort)
                   .arg(rawDevice)
                   .arg(m_rfc2217Port)
                   .arg(rfc2217Device)
                   .arg(ssl)
                   .arg(m_lineSettings)
                   .toUtf8());
    file.close();
    // -n -d: in the foreground, its log on its output; -u: no UUCP lock files, which a normal
    // user may not write.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // A test that crashes or is killed by its time-out takes ser2net with it: left behind,
    // it spins on the closed pseudo-terminals and holds the ports.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process.start(program, {QStringLiteral("-n"), QStringLiteral("-d"), QStringLiteral("-u"),
                              QStringLiteral("-c"), config});
    if (!m_process.waitForStarted(5000)) {
        *error = m_process.errorString();
        return false;
    }
    // Ready once both ports listen.
    QElapsedTimer waited;
    waited.start();
    while (!(listens(m_rawPort) && listens(m_rfc2217Port))) {
        if (m_process.state() == QProcess::NotRunning || waited.elapsed() > 10000) {
            *error = QStringLiteral("ser2net did not start listening: ") +
                     QString::fromLocal8Bit(m_process.readAll());
            kill();
            return false;
        }
        QTest::qWait(20);
    }
    return true;
}

void Ser2NetGateway::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill(); // SIGKILL to its own process id
    m_process.waitForFinished(5000);
}
