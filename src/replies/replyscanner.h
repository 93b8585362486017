// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>

#include <optional>

// Recognises the controller's replies by how the whole console text ends. The serial stream
// has no framing of its own and nothing pairs a reply with the command that asked for it, so
// a reply is handled in the one scan that follows the change putting its last byte at the
// very end of the console; a chunk that carries more text after it hides it for good.
//
// Three replies are framed: a start-marker byte, items separated by byte 1E, four end-marker
// bytes, then a fixed number of trailing bytes of any value (the controller's line end). The
// login prompt is four hyphen-minus at the very end.
//
// The scanner reads the console bytes and returns what it found; it never changes the
// console and never talks to the port. The main window acts on the result: login first,
// then the settings dump, the input reading or the number list, all decided from the text
// as it was before the login ran.
//
// Cost: the end tests read at most eight bytes, and a recognised framed reply costs work
// proportional to the distance back to its start marker (the whole text only when there is
// no start marker at all). Nothing proportional to the console size is copied.
namespace ReplyScanner {

inline constexpr char ItemSeparator = '\x1e';
// An empty item before a separator is stored as this single blank; the item after the last
// separator is stored as it is, possibly empty.
inline constexpr char EmptyItemPlaceholder[] = " ";

struct Frame
{
    char startMarker;
    char endMarker; // four of them close the payload
    int trailingBytes;
};

inline constexpr Frame SettingsDumpFrame{'*', '#', 2};
inline constexpr Frame InputReadingFrame{'!', '@', 2};
inline constexpr Frame NumberListFrame{'^', '&', 4};

// Entries of each store, entry 0 first, copied out of the console so that they stay valid
// while the login dialog runs and whatever the console does meanwhile.
struct Result
{
    bool loginPrompt = false;
    std::optional<QList<QByteArray>> settingsItems;
    std::optional<QList<QByteArray>> inputItems;
    std::optional<QList<QByteArray>> numberItems;

    bool isEmpty() const { return !loginPrompt && !settingsItems && !inputItems && !numberItems; }
};

// One run over the whole console text. Any bytes are accepted.
Result scan(QByteArrayView console);

bool endsWithLoginPrompt(QByteArrayView console);
// The four end markers and exactly frame.trailingBytes bytes after them end the text.
bool endsWithFrame(QByteArrayView console, const Frame &frame);

// The bytes after the last start marker up to the four bytes before the last end marker
// (a view into text). Empty when there is no start marker or the last one stands after
// that point, e.g. among the trailing bytes. Should the text hold no end marker at all,
// the payload ends three bytes before the end of the text.
QByteArrayView extractPayload(QByteArrayView text, const Frame &frame);

// Splits a payload at byte 1E: n separators give n + 1 entries; an empty item before a
// separator becomes the placeholder, the item after the last separator is kept as it is.
// An empty payload gives one empty entry.
QList<QByteArray> splitItems(QByteArrayView payload);

// The GPRS value is "apn","user","password" as "gprsapn=" sends it. The first and last
// bytes are skipped whatever they are (the outer quotes), the remaining quotes are dropped,
// and every comma splits, inside quotes too. Always at least one part.
QList<QByteArray> splitGprs(QByteArrayView value);

// Where framed replies end inside a chunk, before its last byte: just after the four end
// markers of a settings dump, an input reading or a number list and their trailing bytes.
// The link hands what a network gateway delivers on in pieces cut there, so that a reply
// followed by more text in the same read (two answers read at once) still ends a piece, as
// the scanner needs. Ascending; empty when the chunk holds no such end.
QList<qsizetype> replyEnds(QByteArrayView chunk);

// Entries as the list boxes show them (UTF-8).
QStringList decodeItems(const QList<QByteArray> &items);

} // namespace ReplyScanner
