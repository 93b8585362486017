// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

// What a TLS connection to a gateway needs beyond gensio's ssl layer, which checks the
// server's certificate chain against the CAs it is given but neither finds the system's CAs by
// itself nor checks that the certificate names the host.
namespace PeerCertificate {

// Where the trusted CAs are, as OpenSSL's own default paths find them: the file SSL_CERT_FILE
// names, else the folder SSL_CERT_DIR names (ending in "/", as gensio takes a folder), else
// the system's bundle, else the system's folder. Empty when there is none.
QString trustedLocation();

// Empty when the certificate (PEM) is issued for host (a name, or an IPv4 or IPv6 address,
// checked against the certificate's subject alternative names, or its common name when it has
// none); otherwise why not, in the interface's language, naming what the certificate names.
QString hostProblem(const QByteArray &pem, const QString &host);

} // namespace PeerCertificate
