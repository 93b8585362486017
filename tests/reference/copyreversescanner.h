// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "replies/replyscanner.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <algorithm>

// The straightforward scanner, step by step as the controller's reply format is usually
// described: copy the whole console, test the end with 1-based positions, reverse the copy,
// search it for the markers, cut the payload out of the reversed copy and reverse it back,
// then split byte by byte. Slow, but plain enough to check by eye: the yardstick of the
// scanner benchmark and the reference the fuzzer compares ReplyScanner against.
namespace CopyReverseScanner {

inline QByteArray reversed(const QByteArray &text)
{
    QByteArray result(text.size(), Qt::Uninitialized);
    std::reverse_copy(text.cbegin(), text.cend(), result.begin());
    return result;
}

// 1-based position of the first c, 0 when there is none.
inline qsizetype pos(char c, const QByteArray &text)
{
    return text.indexOf(c) + 1;
}

// count bytes from 1-based index; what lies outside the text is not copied.
inline QByteArray copy(const QByteArray &text, qsizetype index, qsizetype count)
{
    if (count <= 0 || index > text.size())
        return {};
    return text.mid(index - 1, count);
}

// Positions from..to (1-based) all hold c; a position below 1 fails the test.
inline bool allAre(const QByteArray &text, qsizetype from, qsizetype to, char c)
{
    if (from < 1)
        return false;
    for (qsizetype p = from; p <= to; ++p) {
        if (text[p - 1] != c)
            return false;
    }
    return true;
}

inline QByteArray extractPayload(const QByteArray &text, char start, char end)
{
    const QByteArray backwards = reversed(text);
    const qsizetype first = pos(end, backwards) + 4;
    const qsizetype last = pos(start, backwards) - 1;
    const QByteArray payload =
        last < first ? QByteArray() : copy(backwards, first, last - first + 1);
    return reversed(payload);
}

inline QList<QByteArray> splitItems(const QByteArray &payload)
{
    QList<QByteArray> store;
    QByteArray item;
    for (char b : payload) {
        if (b != '\x1e') {
            item.append(b);
        } else if (!item.isEmpty()) {
            store.append(item);
            item.clear();
        } else {
            store.append(" ");
        }
    }
    store.append(item);
    return store;
}

inline ReplyScanner::Result scan(QByteArrayView console)
{
    ReplyScanner::Result result;
    if (console.isEmpty())
        return result;
    const QByteArray s(console.data(), console.size()); // a real copy, not a shared one
    const qsizetype l = s.size();
    result.loginPrompt = allAre(s, l - 3, l, '-');
    if (allAre(s, l - 5, l - 2, '#'))
        result.settingsItems = splitItems(extractPayload(s, '*', '#'));
    if (allAre(s, l - 5, l - 2, '@'))
        result.inputItems = splitItems(extractPayload(s, '!', '@'));
    if (allAre(s, l - 7, l - 4, '&'))
        result.numberItems = splitItems(extractPayload(s, '^', '&'));
    return result;
}

inline bool sameResult(const ReplyScanner::Result &a, const ReplyScanner::Result &b)
{
    return a.loginPrompt == b.loginPrompt && a.settingsItems == b.settingsItems &&
           a.inputItems == b.inputItems && a.numberItems == b.numberItems;
}

} // namespace CopyReverseScanner
