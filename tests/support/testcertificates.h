// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QTemporaryDir>

// A certificate authority and gateway certificates made by openssl into a temporary folder,
// for ser2net's ssl layer: one the tool must accept and ones it must refuse.
class TestCertificates
{
public:
    enum class Server
    {
        Good,      // signed by ca(), issued for localhost and 127.0.0.1
        OtherHost, // signed by ca(), issued for gateway.example and 10.9.8.7 only
        ForeignCa, // issued for localhost and 127.0.0.1, signed by a CA nobody trusts
        SelfSigned // issued for localhost and 127.0.0.1, signed by its own key
    };

    // Makes them all; false with openssl's words in error.
    bool make(QString *error);

    // The CA the tool is told to trust (SSL_CERT_FILE).
    QString ca() const { return m_dir.filePath(QStringLiteral("ca.pem")); }
    QString key(Server server) const;
    QString cert(Server server) const;

private:
    bool run(const QStringList &arguments, QString *error);
    bool makeCa(const QString &name, const QString &subject, QString *error);
    bool makeServer(const QString &name, const QString &ca, const QString &altNames,
                    QString *error);
    static QString nameOf(Server server);

    QTemporaryDir m_dir;
};
