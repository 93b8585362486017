// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "peercertificate.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <memory>

namespace PeerCertificate {

namespace {

// An unset variable gives an empty string, just as one set to nothing does, so trustedLocation()
// moves on to its next choice in both cases.
QString fromEnvironment(const char *variable)
{
    const char *value = std::getenv(variable);
    return value ? QFile::decodeName(value) : QString();
}

QString asFolder(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

bool isAddress(const QString &host)
{
    // Both parses write into the same buffer, sized for the 16 bytes of an IPv6 address. Its
    // content is not used, as the return value alone tells whether the text is an address.
    const QByteArray text = host.toLatin1();
    unsigned char buffer[16];
    return ::inet_pton(AF_INET, text.constData(), buffer) == 1 ||
           ::inet_pton(AF_INET6, text.constData(), buffer) == 1;
}

// The names and addresses the certificate is issued for, as a person reads them.
QStringList namesIn(X509 *cert)
{
    QStringList names;
    // OpenSSL hands over a newly allocated list, or null when the certificate has no such
    // extension. The loop's condition covers null, and the list is freed after the loop.
    auto *alternatives = static_cast<GENERAL_NAMES *>(
        X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    for (int i = 0; alternatives && i < sk_GENERAL_NAME_num(alternatives); ++i) {
        const GENERAL_NAME *name = sk_GENERAL_NAME_value(alternatives, i);
        if (name->type == GEN_DNS) {
            const ASN1_IA5STRING *dns = name->d.dNSName;
            names << QString::fromLatin1(reinterpret_cast<const char *>(ASN1_STRING_get0_data(dns)),
                                         ASN1_STRING_length(dns));
        } else if (name->type == GEN_IPADD) {
            const ASN1_OCTET_STRING *ip = name->d.iPAddress;
            char text[INET6_ADDRSTRLEN] = {};
            const int length = ASN1_STRING_length(ip);
            if ((length == 4 || length == 16) &&
                ::inet_ntop(length == 4 ? AF_INET : AF_INET6, ASN1_STRING_get0_data(ip), text,
                            sizeof text))
                names << QString::fromLatin1(text);
        }
    }
    GENERAL_NAMES_free(alternatives);
    // Reached also when the extension holds just other kinds of entry, such as e-mail addresses.
    // The result feeds the message of hostProblem() and plays no part in the match.
    if (names.isEmpty()) {
        char common[256] = {};
        if (X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, common,
                                      sizeof common) > 0)
            names << QString::fromUtf8(common);
    }
    return names;
}

} // namespace

QString trustedLocation()
{
    // A location from the environment is returned without looking whether it exists, so a wrong
    // one is not replaced by the system's. The built-in defaults below are returned only if they
    // are there.
    const QString file = fromEnvironment(X509_get_default_cert_file_env());
    if (!file.isEmpty())
        return file;
    const QString folder = fromEnvironment(X509_get_default_cert_dir_env());
    if (!folder.isEmpty())
        return asFolder(folder);
    const QString systemFile = QFile::decodeName(X509_get_default_cert_file());
    if (QFileInfo(systemFile).isFile())
        return systemFile;
    const QString systemFolder = QFile::decodeName(X509_get_default_cert_dir());
    if (QFileInfo(systemFolder).isDir())
        return asFolder(systemFolder);
    return QString();
}

QString hostProblem(const QByteArray &pem, const QString &host)
{
    // The BIO reads the bytes of pem in place, without a copy, so pem has to outlive it. Both
    // owners free their objects on every return.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())),
                                                  &BIO_free);
    // A failed BIO leaves cert null too, so the one test below covers both failures. PEM text with
    // several certificates gives the first.
    std::unique_ptr<X509, decltype(&X509_free)> cert(
        bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr, &X509_free);
    if (!cert)
        return QStringLiteral("certyfikatu serwera nie udało się odczytać");
    const QByteArray name = host.toUtf8();
    // Addresses need their own check, as X509_check_host() compares DNS names. Both functions
    // return 1 for a match, 0 for none and a negative number for an error, so the comparison with
    // 1 counts an error as no match. The flag accepts "*.example.org" but not "w*.example.org".
    const bool matches = isAddress(host)
                             ? X509_check_ip_asc(cert.get(), name.constData(), 0) == 1
                             : X509_check_host(cert.get(), name.constData(), size_t(name.size()),
                                               X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr) == 1;
    if (matches)
        return QString();
    const QStringList names = namesIn(cert.get());
    // Passing both texts in one arg() call fills the places in a single pass, so a "%2" inside
    // host is not taken for a place.
    return QStringLiteral("certyfikat serwera nie jest wystawiony dla %1 (wystawiony dla: %2)")
        .arg(host,
             names.isEmpty() ? QStringLiteral("brak nazwy") : names.join(QStringLiteral(", ")));
}

} // namespace PeerCertificate
