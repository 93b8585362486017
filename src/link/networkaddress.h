// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <optional>

// A serial line reached over the network through a gateway such as ser2net, as the port box
// names it: "rfc2217://HOST:PORT" (Telnet with COM Port Control: the link sets the line's
// speed and framing) or "tcp://HOST:PORT" (the bytes as they are, the line set up by the
// gateway). An IPv6 host goes in brackets: "tcp://[::1]:4001". "rfc2217+ssl://" and
// "tcp+ssl://" ask for the same over TLS, to a gateway whose ser2net has an ssl layer: the
// server's certificate must verify against the trusted CAs and name the host as typed.
struct NetworkAddress
{
    enum class Kind
    {
        Rfc2217,
        RawTcp
    };

    Kind kind = Kind::RawTcp;
    bool tls = false;
    QString host; // without brackets
    quint16 port = 0;

    // The address a port name gives; nothing when the name is not a network one or is
    // malformed (no host, a port outside 1..65535, an IPv6 address without brackets).
    static std::optional<NetworkAddress> parse(const QString &portName);
    // Whether the name asks for the network, well formed or not: such a name never names a
    // device under /dev.
    static bool looksLikeNetwork(const QString &portName);

    // The name in its usual form, as shown and remembered.
    QString toString() const;
    // The gensio stack that reaches it; over TLS the server's certificate is checked against
    // the CAs in trustedCa (a file, or a folder ending in "/"), none when empty.
    QString gensioString(const QString &trustedCa = QString()) const;
    bool isIpv6() const { return host.contains(QLatin1Char(':')); }
};
