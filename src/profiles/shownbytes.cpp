// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shownbytes.h"

namespace ShownBytes {

namespace {

QString escaped(unsigned char byte)
{
    switch (byte) {
    case '\r':
        return QStringLiteral("\\r");
    case '\n':
        return QStringLiteral("\\n");
    case '\t':
        return QStringLiteral("\\t");
    case '\\':
        return QStringLiteral("\\\\");
    default:
        return QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
}

// Length of the valid UTF-8 sequence of two or more bytes that starts at i, or 0.
qsizetype sequenceLength(QByteArrayView bytes, qsizetype i)
{
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || i + length > bytes.size())
        return 0;
    const QByteArrayView sequence = bytes.sliced(i, length);
    const QString decoded = QString::fromUtf8(sequence);
    return decoded.toUtf8() == sequence ? length : 0;
}

} // namespace

QString text(QByteArrayView bytes)
{
    QString shown;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x80) {
            if (const qsizetype length = sequenceLength(bytes, i)) {
                shown += QString::fromUtf8(bytes.sliced(i, length));
                i += length;
                continue;
            }
        }
        if (byte < 0x20 || byte >= 0x7F || byte == '\\')
            shown += escaped(byte);
        else
            shown += QLatin1Char(char(byte));
        ++i;
    }
    return shown;
}

} // namespace ShownBytes
