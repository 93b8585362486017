// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "replyscanner.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace ReplyScanner {

namespace {

constexpr char LoginPromptByte = '-';
constexpr int LoginPromptLength = 4;
constexpr int EndMarkerCount = 4;

bool allBytesAre(QByteArrayView bytes, char c)
{
    return std::all_of(bytes.begin(), bytes.end(), [c](char b) { return b == c; });
}

// Index of the last c in text, or -1. Walks back from the end, so it costs the distance
// from the end to the byte found.
qsizetype lastIndexOf(QByteArrayView text, char c)
{
    if (text.isEmpty())
        return -1;
#if defined(__GLIBC__)
    const void *found =
        memrchr(text.data(), static_cast<unsigned char>(c), std::size_t(text.size()));
    return found ? static_cast<const char *>(found) - text.data() : -1;
#else
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (text[i] == c)
            return i;
    }
    return -1;
#endif
}

} // namespace

bool endsWithLoginPrompt(QByteArrayView console)
{
    return console.size() >= LoginPromptLength &&
           allBytesAre(console.last(LoginPromptLength), LoginPromptByte);
}

bool endsWithFrame(QByteArrayView console, const Frame &frame)
{
    const qsizetype needed = EndMarkerCount + frame.trailingBytes;
    if (console.size() < needed)
        return false;
    return allBytesAre(console.sliced(console.size() - needed, EndMarkerCount), frame.endMarker);
}

QByteArrayView extractPayload(QByteArrayView text, const Frame &frame)
{
    const qsizetype lastEnd = lastIndexOf(text, frame.endMarker);
    // The payload ends four bytes before the last end marker. End-marker bytes among the
    // trailing bytes therefore pull some of the four markers into the last item.
    const qsizetype payloadEnd = (lastEnd < 0 ? text.size() : lastEnd) - (EndMarkerCount - 1);
    const qsizetype lastStart = lastIndexOf(text, frame.startMarker);
    if (lastStart < 0)
        return {};
    const qsizetype payloadBegin = lastStart + 1;
    if (payloadEnd <= payloadBegin)
        return {};
    return text.sliced(payloadBegin, payloadEnd - payloadBegin);
}

QList<QByteArray> splitItems(QByteArrayView payload)
{
    QList<QByteArray> items;
    if (payload.isEmpty()) {
        items.append(QByteArray(""));
        return items;
    }
    // The list is sized once, and every placeholder refers to the one constant text: a payload
    // of a thousand empty items costs no allocation for them.
    const QByteArray placeholder =
        QByteArray::fromRawData(EmptyItemPlaceholder, sizeof(EmptyItemPlaceholder) - 1);
    items.reserve(payload.count(ItemSeparator) + 1);
    const char *item = payload.data();
    const char *const end = item + payload.size();
    for (;;) {
        const auto *separator =
            static_cast<const char *>(std::memchr(item, ItemSeparator, std::size_t(end - item)));
        if (!separator) {
            items.append(QByteArray(item, end - item));
            return items;
        }
        items.append(separator == item ? placeholder : QByteArray(item, separator - item));
        item = separator + 1;
    }
}

QList<QByteArray> splitGprs(QByteArrayView value)
{
    // The first and the last byte are the outer quotes and are skipped unseen.
    const QByteArrayView inner =
        value.size() > 2 ? value.sliced(1, value.size() - 2) : QByteArrayView();
    QList<QByteArray> parts;
    parts.reserve(inner.count(',') + 1);
    qsizetype from = 0;
    for (;;) {
        const qsizetype comma = inner.indexOf(',', from);
        const QByteArrayView field = inner.sliced(from, (comma < 0 ? inner.size() : comma) - from);
        // Each part is allocated once, at its size without the quotes; an empty part is a
        // null array, as one built byte by byte would be.
        const qsizetype kept = field.size() - field.count('"');
        QByteArray part;
        if (kept > 0) {
            part.resize(kept);
            std::remove_copy(field.begin(), field.end(), part.begin(), '"');
        }
        parts.append(std::move(part));
        if (comma < 0)
            return parts;
        from = comma + 1;
    }
}

QStringList decodeItems(const QList<QByteArray> &items)
{
    QStringList texts;
    texts.reserve(items.size());
    for (const QByteArray &item : items)
        texts.append(QString::fromUtf8(item));
    return texts;
}

Result scan(QByteArrayView console)
{
    Result result;
    if (console.isEmpty())
        return result;
    // Every test looks at the same text; the dump and the reading test the same positions and
    // so exclude each other, while the login prompt and the number list can both match.
    result.loginPrompt = endsWithLoginPrompt(console);
    if (endsWithFrame(console, SettingsDumpFrame))
        result.settingsItems = splitItems(extractPayload(console, SettingsDumpFrame));
    if (endsWithFrame(console, InputReadingFrame))
        result.inputItems = splitItems(extractPayload(console, InputReadingFrame));
    if (endsWithFrame(console, NumberListFrame))
        result.numberItems = splitItems(extractPayload(console, NumberListFrame));
    return result;
}

QList<qsizetype> replyEnds(QByteArrayView chunk)
{
    QList<qsizetype> ends;
    for (const Frame &frame : {SettingsDumpFrame, InputReadingFrame, NumberListFrame}) {
        const char marker = frame.endMarker;
        const char run[4] = {marker, marker, marker, marker};
        qsizetype at = 0;
        while ((at = chunk.indexOf(QByteArrayView(run, 4), at)) >= 0) {
            // The end of the run of markers: the last four of them close the payload.
            qsizetype runEnd = at + 4;
            while (runEnd < chunk.size() && chunk[runEnd] == marker)
                ++runEnd;
            const qsizetype end = runEnd + frame.trailingBytes;
            if (end < chunk.size())
                ends.append(end);
            at = runEnd;
        }
    }
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    return ends;
}

} // namespace ReplyScanner
