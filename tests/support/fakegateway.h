// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <initializer_list>

class QSocketNotifier;

// The Telnet bytes the tests' own gateways speak (RFC 854, RFC 2217).
namespace Telnet {
constexpr char IAC = char(255), SB = char(250), SE = char(240), WILL = char(251), WONT = char(252),
               DO = char(253), DONT = char(254), COM_PORT = char(44);

QByteArray bytes(std::initializer_list<char> list);
// A subnegotiation as sent: IAC SB, the option's bytes, IAC SE.
QByteArray subnegotiation(const QByteArray &option);
} // namespace Telnet

// A small server of a test's own making on a port of 127.0.0.1, for what ser2net never does
// (options nobody needs, refused settings, broken Telnet, a slow answer). It takes up to
// maxClients connections and hands each one's bytes, as they are read, to received(); what
// it sends is written whole. The protocol is the test's: it sets connected and received.
class FakeGateway : public QObject
{
public:
    explicit FakeGateway(int maxClients = 1, QObject *parent = nullptr);
    ~FakeGateway() override;

    QString rfc2217Name() const;
    quint16 port() const { return m_port; }
    int connections() const { return m_connections; }
    // Whether a client has closed its end.
    bool anyClosed() const { return m_anyClosed; }

    void send(int client, const QByteArray &bytes);
    void hangUp(int client);

    std::function<void(int client)> connected;
    std::function<void(int client, const QByteArray &bytes)> received;

private:
    void accept();

    struct Client
    {
        int fd;
        QSocketNotifier *reading;
    };
    int m_maxClients;
    int m_listener = -1;
    quint16 m_port = 0;
    int m_connections = 0;
    bool m_anyClosed = false;
    QSocketNotifier *m_accepting = nullptr;
    QList<Client> m_clients;
};
