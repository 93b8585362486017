// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fakegateway.h"

#include "ser2netgateway.h"

#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

QByteArray Telnet::bytes(std::initializer_list<char> list)
{
    return QByteArray(list.begin(), qsizetype(list.size()));
}

QByteArray Telnet::subnegotiation(const QByteArray &option)
{
    // The option goes in as given: an IAC among its bytes is not doubled here.
    return bytes({IAC, SB}) + option + bytes({IAC, SE});
}

FakeGateway::FakeGateway(int maxClients, QObject *parent)
    : QObject(parent), m_maxClients(maxClients)
{
    m_listener = Ser2NetGateway::listenOnLoopback(4, &m_port);
    // m_port is still 0 then and no notifier exists, so no client is taken.
    if (m_listener < 0)
        return;
    m_accepting = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(m_accepting, &QSocketNotifier::activated, this, &FakeGateway::accept);
}

FakeGateway::~FakeGateway()
{
    // Each notifier goes before its descriptor is closed, so that none watches a closed number. A
    // client already hung up has a null notifier and fd -1.
    for (const Client &client : std::as_const(m_clients)) {
        delete client.reading;
        if (client.fd >= 0)
            ::close(client.fd);
    }
    delete m_accepting;
    if (m_listener >= 0)
        ::close(m_listener);
}

QString FakeGateway::rfc2217Name() const
{
    return QStringLiteral("rfc2217://127.0.0.1:%1").arg(m_port);
}

void FakeGateway::accept()
{
    const int fd = ::accept(m_listener, nullptr, nullptr);
    if (fd < 0)
        return;
    ++m_connections;
    // With m_maxClients at 1, the first client already stops the accepting; a later one may
    // connect in the kernel's backlog, but connected() is not called for it.
    if (m_connections >= m_maxClients)
        m_accepting->setEnabled(false);
    auto *reading = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    m_clients.append({fd, reading});
    connect(reading, &QSocketNotifier::activated, this, [this, fd, reading] {
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // Zero is the client's close, a negative value an error. The descriptor would stay
        // readable at end of file and call this again and again, hence the disabled notifier.
        if (n <= 0) {
            reading->setEnabled(false);
            m_anyClosed = true;
            return;
        }
        if (received)
            received(fd, QByteArray(buffer, n));
    });
    // Called last, when the client is listed and watched, so that the callback can already use
    // hangUp().
    if (connected)
        connected(fd);
}

void FakeGateway::send(int client, const QByteArray &bytes)
{
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t n = ::write(client, bytes.constData() + sent, size_t(bytes.size() - sent));
        if (n <= 0)
            return;
        sent += n;
    }
}

void FakeGateway::hangUp(int client)
{
    for (Client &c : m_clients) {
        if (c.fd != client)
            continue;
        // Maybe from within its own read: the notifier goes once that has returned.
        c.reading->setEnabled(false);
        c.reading->deleteLater();
        c.reading = nullptr;
        ::close(c.fd);
        // The system reuses descriptor numbers: -1 keeps a later client's number from matching
        // this entry.
        c.fd = -1;
    }
}
