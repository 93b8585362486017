// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "networkaddress.h"

#include <QRegularExpression>

namespace {

const QLatin1String Rfc2217Scheme("rfc2217://");
const QLatin1String TcpScheme("tcp://");
const QLatin1String Rfc2217TlsScheme("rfc2217+ssl://");
const QLatin1String TcpTlsScheme("tcp+ssl://");

} // namespace

bool NetworkAddress::looksLikeNetwork(const QString &portName)
{
    const QString name = portName.trimmed();
    return name.startsWith(Rfc2217Scheme, Qt::CaseInsensitive) ||
           name.startsWith(TcpScheme, Qt::CaseInsensitive) ||
           name.startsWith(Rfc2217TlsScheme, Qt::CaseInsensitive) ||
           name.startsWith(TcpTlsScheme, Qt::CaseInsensitive);
}

std::optional<NetworkAddress> NetworkAddress::parse(const QString &portName)
{
    // HOST is a name or an IPv4 address (no colon), or an IPv6 address in brackets; PORT is
    // decimal. A trailing slash, as some tools write it, is allowed. Only the scheme is matched
    // regardless of case: matched so, the host's letters would take non-ASCII ones that fold
    // to them (the Kelvin sign to k).
    static const QRegularExpression form(QStringLiteral(
        "^(?i:(rfc2217|tcp)(\\+ssl)?)://(?:\\[([0-9A-Fa-f:.]*:[0-9A-Fa-f:.%a-zA-Z]*)\\]|"
        "([A-Za-z0-9._-]+)):([0-9]{1,5})/?$"));
    const QRegularExpressionMatch m = form.match(portName.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const int port = m.captured(5).toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    // gensio reads a leading "ipv4", "ipv6" or "ipv6n4" field as the address family, not as
    // a host: "tcp,ipv4,4001" connects to this computer's port 4001. No gateway is called so.
    static const QRegularExpression familyWord(QStringLiteral("^ipv(4|6|6n4)$"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (familyWord.match(m.captured(4)).hasMatch())
        return std::nullopt;
    NetworkAddress address;
    address.kind = m.captured(1).compare(QLatin1String("rfc2217"), Qt::CaseInsensitive) == 0
                       ? Kind::Rfc2217
                       : Kind::RawTcp;
    address.tls = !m.captured(2).isEmpty();
    address.host = m.captured(3).isEmpty() ? m.captured(4) : m.captured(3);
    address.port = quint16(port);
    return address;
}

QString NetworkAddress::toString() const
{
    const QString shownHost = isIpv6() ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return QStringLiteral("%1%2:%3")
        .arg(kind == Kind::Rfc2217 ? (tls ? Rfc2217TlsScheme : Rfc2217Scheme)
                                   : (tls ? TcpTlsScheme : TcpScheme),
             shownHost)
        .arg(port);
}

QString NetworkAddress::gensioString(const QString &trustedCa) const
{
    // gensio separates its fields with commas, so an IPv6 address goes in as it is, marked as
    // one so that it is not looked up as a name.
    const QString tcp = QStringLiteral("tcp,%1%2,%3")
                            .arg(isIpv6() ? QStringLiteral("ipv6,") : QString(), host)
                            .arg(port);
    // The path of the CAs is the system's, never the typed name's, and may hold any character:
    // each one gensio's parser could read as its own (a comma, a parenthesis, a quote) goes in
    // behind a backslash, which gensio takes as the character itself.
    QString ca;
    for (const QChar c : trustedCa) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            ca += QLatin1Char('\\');
        ca += c;
    }
    const QString ssl =
        ca.isEmpty() ? QStringLiteral("ssl,") : QStringLiteral("ssl(CA=%1),").arg(ca);
    const QString secured = tls ? ssl + tcp : tcp;
    return kind == Kind::Rfc2217 ? QStringLiteral("telnet(rfc2217),") + secured : secured;
}
