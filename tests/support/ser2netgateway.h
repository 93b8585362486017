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

    // Starts ser2net and waits until both connections accept; false with the reason in error.
    bool start(const QString &rawDevice, const QString &rfc2217Device, QString *error);
    // Starts ser2net again after kill(), at the same two ports, in front of these devices:
    // the gateway back after a power cut.
    bool restart(const QString &rawDevice, const QString &rfc2217Device, QString *error);
    // SIGKILL: the connections drop as when the gateway loses power.
    void kill();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 processId() const { return isRunning() ? m_process.processId() : 0; }

    QString rawName() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_rawPort); }
    QString rfc2217Name() const
    {
        return QStringLiteral("rfc2217://127.0.0.1:%1").arg(m_rfc2217Port);
    }
    // A port of 127.0.0.1 at which nothing listens.
    static quint16 closedPort();

private:
    static bool listens(quint16 port);
    bool launch(const QString &rawDevice, const QString &rfc2217Device, QString *error);

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_rawPort = 0;
    quint16 m_rfc2217Port = 0;
};
