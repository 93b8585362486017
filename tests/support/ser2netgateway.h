// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The network gateway of a site, played by the real ser2net: a YAML configuration written into
// a temporary folder, listening on 127.0.0.1 only, with one raw TCP connection and one
// telnet(rfc2217) connection, each in front of a pseudo-terminal. Started and stopped by its
// process id; a test may kill it to play a gateway that dies.
class Ser2NetGateway
{
public:
    Ser2NetGateway() = default;
    ~Ser2NetGateway();

    // Both connections over TLS: ser2net's ssl layer with this key and certificate (PEM files),
    // raw as ssl(...),tcp and RFC 2217 as telnet(rfc2217),ssl(...),tcp. Called before start().
    void useTls(const QString &keyFile, const QString &certFile)
    {
        m_key = keyFile;
        m_cert = certFile;
    }
    bool usesTls() const { return !m_cert.isEmpty(); }
    // The line settings ser2net starts each connection with ("115200n81" unless told).
    void setLineSettings(const QString &settings) { m_lineSettings = settings; }

    // Starts ser2net and waits until both connections accept; false with the reason in error.
    bool start(const QString &rawDevice, const QString &rfc2217Device, QString *error);
    // Starts ser2net again after kill(), at the same two ports, in front of these devices:
    // the gateway back after a power cut.
    bool restart(const QString &rawDevice, const QString &rfc2217Device, QString *error);
    // SIGKILL: the connections drop as when the gateway loses power.
    void kill();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 processId() const { return isRunning() ? m_process.processId() : 0; }

    // The port names that reach the connections, with "+ssl" when the gateway uses TLS.
    QString rawName() const
    {
        return QStringLiteral("tcp%1://127.0.0.1:%2").arg(tlsMark()).arg(m_rawPort);
    }
    QString rfc2217Name() const
    {
        return QStringLiteral("rfc2217%1://127.0.0.1:%2").arg(tlsMark()).arg(m_rfc2217Port);
    }
    quint16 rawPort() const { return m_rawPort; }
    quint16 rfc2217Port() const { return m_rfc2217Port; }
    // A port of 127.0.0.1 at which nothing listens.
    static quint16 closedPort();
    // A socket listening on a port of 127.0.0.1 the kernel picks, for the tests' own small
    // servers; the port in *port. -1 when it cannot be had.
    static int listenOnLoopback(int backlog, quint16 *port);

private:
    static bool listens(quint16 port);
    QString tlsMark() const { return usesTls() ? QStringLiteral("+ssl") : QString(); }
    bool launch(const QString &rawDevice, const QString &rfc2217Device, QString *error);

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_rawPort = 0;
    quint16 m_rfc2217Port = 0;
    QString m_key;
    QString m_cert;
    QString m_lineSettings = QStringLiteral("115200n81");
};
