// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <vector>

// Finds a text typed by the user among the console's bytes. The text is matched as its UTF-8,
// byte for byte, so bytes that are not valid UTF-8 around a match do not hide it. Without
// case sensitivity each typed character may also stand as its lower, upper or title case, as
// long as that has the same UTF-8 length (ASCII letters and the Polish ones always do).
//
// Every position where the text matches counts, overlapping ones included: "aa" is found
// three times in "aaaa". Ranges are given as the match starts to look at; a match must end
// inside the data.
class ByteMatcher
{
public:
    ByteMatcher() = default;
    ByteMatcher(const QString &text, bool caseSensitive);

    bool isEmpty() const { return m_length == 0; }
    // Bytes of a match.
    qsizetype length() const { return m_length; }

    // The first and last match starting in [from, to), or -1.
    qsizetype findFirst(QByteArrayView data, qsizetype from, qsizetype to) const;
    qsizetype findLast(QByteArrayView data, qsizetype from, qsizetype to) const;
    // The matches starting in [from, to).
    qint64 count(QByteArrayView data, qsizetype from, qsizetype to) const;

private:
    // One typed character: the byte strings it may stand as, all of one length.
    struct Unit
    {
        qsizetype offset = 0;
        std::vector<QByteArray> forms;
    };

    bool matchesAt(const char *at) const;
    // Calls found(start) for each match starting in [from, to) in order, until it returns
    // false.
    template <typename Found>
    void scan(QByteArrayView data, qsizetype from, qsizetype to, Found found) const;

    qsizetype m_length = 0;
    // Each character has one form: the plain byte search of the C library does.
    bool m_exact = true;
    QByteArray m_exactBytes;
    std::vector<Unit> m_units;
    // Horspool's shift for the byte under a window's last position, and for each position of
    // a match the bytes it may hold.
    std::array<qsizetype, 256> m_shift{};
    std::vector<std::array<bool, 256>> m_allowed;
    // The bytes a match may start with.
    std::vector<char> m_firstBytes;
};
