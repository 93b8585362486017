// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "testcertificates.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Small, quick keys: the tests make several certificates each run.
const QStringList EcKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};

} // namespace

// The one source of a server's file stem. make() hands it to makeServer(), which writes the files,
// and key() and cert() build their paths from it, so both sides agree on otherhost.key and
// otherhost.pem, for example.
QString TestCertificates::nameOf(Server server)
{
    switch (server) {
    case Server::Good:
        return QStringLiteral("good");
    case Server::OtherHost:
        return QStringLiteral("otherhost");
    case Server::ForeignCa:
        return QStringLiteral("foreign");
    case Server::SelfSigned:
        return QStringLiteral("selfsigned");
    }
    // Reached just for a value outside the enum. The switch has no default, which lets the
    // compiler warn when a new Server has no case.
    return QString();
}

// The path is put together without looking at the disk; the file is there once make() has
// succeeded.
QString TestCertificates::key(Server server) const
{
    return m_dir.filePath(nameOf(server) + QStringLiteral(".key"));
}

QString TestCertificates::cert(Server server) const
{
    return m_dir.filePath(nameOf(server) + QStringLiteral(".pem"));
}

// Blocks until openssl has ended. The reason goes into *error on failure and is left alone on
// success, so error must not be null.
bool TestCertificates::run(const QStringList &arguments, QString *error)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        *error = QStringLiteral("openssl is not installed (scripts/setup.sh installs it)");
        return false;
    }
    QProcess process;
    // openssl writes its complaints to stderr; merged, readAll() below picks them up together with
    // stdout.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(openssl, arguments);
    // waitForFinished() is false when openssl cannot start or needs more than 30 seconds. The exit
    // code means something only after a normal exit, so the crash check stands before it.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error =
            QStringLiteral("openssl %1: %2")
                .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

// Leaves name.key and name.pem in the folder. makeServer() finds them again by the same name, and
// ca() in the header expects the stem "ca".
bool TestCertificates::makeCa(const QString &name, const QString &subject, QString *error)
{
    // With -x509, req writes a self-signed certificate instead of a request, so one call is
    // enough. -nodes in EcKey leaves the key unencrypted: no passphrase prompt can stall the
    // process, here or when the key signs.
    return run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + EcKey +
                   QStringList{QStringLiteral("-keyout"), m_dir.filePath(name + ".key"),
                               QStringLiteral("-out"), m_dir.filePath(name + ".pem"),
                               QStringLiteral("-days"), QStringLiteral("2"),
                               QStringLiteral("-subj"), subject, QStringLiteral("-addext"),
                               QStringLiteral("basicConstraints=critical,CA:TRUE"),
                               QStringLiteral("-addext"),
                               QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
               error);
}

// Three steps, each needing the one before: the extension file, a new key with its request, then
// the signature. ca is the stem of a CA that makeCa() has already made, or empty for a certificate
// signed by its own key.
bool TestCertificates::makeServer(const QString &name, const QString &ca, const QString &altNames,
                                  QString *error)
{
    const QString extensions = m_dir.filePath(name + ".ext");
    QFile file(extensions);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    // The names go into a file for the signing step because x509 -req does not take them over from
    // the request by default. Clients match the host against subjectAltName; the CN further down
    // is no host name.
    file.write(QStringLiteral("basicConstraints=CA:FALSE\n"
                              "extendedKeyUsage=serverAuth\n"
                              "subjectAltName=%1\n")
                   .arg(altNames)
                   .toUtf8());
    // Closing flushes the buffered text. openssl is another process and reads the file by its
    // path, so it must be complete by then.
    file.close();
    const QString request = m_dir.filePath(name + ".csr");
    if (!run(QStringList{QStringLiteral("req")} + EcKey +
                 QStringList{QStringLiteral("-keyout"), m_dir.filePath(name + ".key"),
                             QStringLiteral("-out"), request, QStringLiteral("-subj"),
                             QStringLiteral("/CN=Quellnode gateway")},
             error))
        return false;
    QStringList sign{QStringLiteral("x509"),     QStringLiteral("-req"),
                     QStringLiteral("-in"),      request,
                     QStringLiteral("-out"),     m_dir.filePath(name + ".pem"),
                     QStringLiteral("-days"),    QStringLiteral("2"),
                     QStringLiteral("-extfile"), extensions};
    // -signkey makes the certificate its own issuer. With a CA, -CAcreateserial lets openssl
    // create the CA's serial number file when there is none yet.
    if (ca.isEmpty())
        sign << QStringLiteral("-signkey") << m_dir.filePath(name + ".key");
    else
        sign << QStringLiteral("-CA") << m_dir.filePath(ca + ".pem") << QStringLiteral("-CAkey")
             << m_dir.filePath(ca + ".key") << QStringLiteral("-CAcreateserial");
    return run(sign, error);
}

// The CAs come first because makeServer() signs with their files. The && chain stops at the first
// failure, so error keeps that step's reason and the folder may hold a part of the set.
bool TestCertificates::make(QString *error)
{
    if (!m_dir.isValid()) {
        *error = m_dir.errorString();
        return false;
    }
    // Shared by three servers, so ForeignCa and SelfSigned differ from Good in the signer alone,
    // while OtherHost keeps the signer and changes the names. The last entry is the address ::1
    // behind its "IP:" prefix.
    const QString here = QStringLiteral("DNS:localhost,IP:127.0.0.1,IP:::1");
    return makeCa(QStringLiteral("ca"), QStringLiteral("/CN=Quellnode test CA"), error) &&
           makeCa(QStringLiteral("foreignca"), QStringLiteral("/CN=Someone else's CA"), error) &&
           makeServer(nameOf(Server::Good), QStringLiteral("ca"), here, error) &&
           makeServer(nameOf(Server::OtherHost), QStringLiteral("ca"),
                      QStringLiteral("DNS:gateway.example,IP:10.9.8.7"), error) &&
           makeServer(nameOf(Server::ForeignCa), QStringLiteral("foreignca"), here, error) &&
           makeServer(nameOf(Server::SelfSigned), QString(), here, error);
}
