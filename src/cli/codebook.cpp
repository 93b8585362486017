// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "codebook.h"

#include "link/portname.h"

#include <QFileInfo>

// Reads a code file into a book and looks codes up in it by port. Ports are keyed by the device
// path PortName gives, so lookups and the duplicate check work on devices rather than on spelling;
// the name from the file is kept beside it for messages. parse() stops at the first bad line and
// gives no book at all, with the reason in error, which must point to a string.
std::optional<CodeBook> CodeBook::parse(QByteArrayView text, QString *error)
{
    CodeBook book;
    int number = 0;
    // An editor's byte order mark is not part of the first code.
    if (text.startsWith("\xef\xbb\xbf"))
        text = text.sliced(3);
    for (QByteArrayView line : text.toByteArray().split('\n')) {
        // Counted before blank and comment lines are skipped, so the number in a message is the
        // line's place in the file.
        ++number;
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // The first space or tab ends the port. From „ttyUSB0  12 34” come the port ttyUSB0 and
        // the code 12 34, its inner space kept.
        qsizetype gap = 0;
        while (gap < line.size() && line[gap] != ' ' && line[gap] != '\t')
            ++gap;
        if (gap == line.size()) {
            if (book.m_common) {
                *error = QStringLiteral("wiersz %1: drugi kod bez portu (jeden kod dla "
                                        "wszystkich albo wiersze „PORT KOD”)")
                             .arg(number);
                return std::nullopt;
            }
            if (const QString bad = problem(line); !bad.isEmpty()) {
                *error = QStringLiteral("wiersz %1: %2").arg(number).arg(bad);
                return std::nullopt;
            }
            book.m_common = line.toByteArray();
            continue;
        }
        const QString port = QString::fromUtf8(line.first(gap));
        const QByteArray code = line.sliced(gap).trimmed().toByteArray();
        const QString device = PortName::devicePath(port);
        if (book.m_byDevice.contains(device)) {
            *error = QStringLiteral("wiersz %1: port %2 ma już kod").arg(number).arg(port);
            return std::nullopt;
        }
        if (const QString bad = problem(code); !bad.isEmpty()) {
            *error = QStringLiteral("wiersz %1: %2").arg(number).arg(bad);
            return std::nullopt;
        }
        book.m_byDevice.insert(device, code);
        book.m_portNames.insert(device, port);
    }
    if (book.isEmpty()) {
        *error = QStringLiteral("plik nie zawiera kodu");
        return std::nullopt;
    }
    return book;
}

QString CodeBook::problem(QByteArrayView code)
{
    for (const char byte : code) {
        // The uchar cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would
        // be negative and count as control bytes. A tab is reported as 0x09.
        if (uchar(byte) < 0x20 || byte == '\x7f')
            return QStringLiteral("kod zawiera bajt sterujący 0x%1")
                .arg(QString::number(uchar(byte), 16).toUpper().rightJustified(2, QLatin1Char('0')));
    }
    return QString();
}

QStringList CodeBook::portsNotIn(const QStringList &ports) const
{
    QStringList devices;
    for (const QString &port : ports)
        devices.append(PortName::devicePath(port));
    QStringList missing;
    for (auto it = m_portNames.cbegin(); it != m_portNames.cend(); ++it) {
        if (!devices.contains(it.key()))
            missing.append(it.value());
    }
    return missing;
}

// Takes the code as it is; unlike parse(), it does not ask problem() about it.
CodeBook CodeBook::common(const QByteArray &code)
{
    CodeBook book;
    book.m_common = code;
    return book;
}

// A port's own code wins; the common one is used only for a device with no line of its own.
std::optional<QByteArray> CodeBook::codeFor(const QString &port) const
{
    const auto found = m_byDevice.constFind(PortName::devicePath(port));
    if (found != m_byDevice.cend())
        return *found;
    return m_common;
}

bool CodeBook::readableByOthers(const QString &path)
{
    const QFileDevice::Permissions permissions = QFileInfo(path).permissions();
    return permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther);
}
