// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QRandomGenerator>
#include <QStringView>

#include <iterator>

// Console text for the benchmarks, in the shapes they compare.

// 1 024 000 bytes, a multiple of the 80-byte line; repeated to the wanted size. The words are
// the controller's own vocabulary, none of them a reply's end marker or the login prompt, so
// the scanner does its end tests on every chunk and never finds anything.
constexpr int kPatternSize = 80 * 64 * 200;

inline QByteArray words(int size, bool blanks)
{
    static const char *const vocabulary[] = {"setread",  "inpread",   "OUT0",    "INP1D=1",
                                             "VIN=12.4", "PT1000",    "DS18B20", "gprsapn",
                                             "0x3F",     "temp=21.5", "ok",      "Quellnode"};
    QRandomGenerator random(7);
    QByteArray text;
    text.reserve(size);
    while (text.size() < size) {
        text += vocabulary[random.bounded(int(std::size(vocabulary)))];
        if (blanks)
            text += ' ';
    }
    text.truncate(size);
    return text;
}

inline QByteArray lines(int size, const QByteArray &lineBreak)
{
    const QByteArray text = words(size, true);
    const qsizetype lineLength = 80 - lineBreak.size();
    QByteArray result;
    result.reserve(size);
    for (qsizetype at = 0; result.size() < size; at += lineLength)
        result += text.mid(at, lineLength) + lineBreak;
    result.truncate(size);
    return result;
}

// The shapes the benchmarks compare, by the name their --shapes option takes.
struct Shape
{
    const char *name;
    const char *description;
    bool hasBreaks;
};

inline constexpr Shape kShapes[] = {
    {"crlf", "80-byte lines ending in CR LF", true},
    {"cr", "80-byte lines ending in CR only", true},
    {"words", "no line breaks, words between blanks", false},
    {"solid", "no line breaks and no blanks", false},
};

// The shape of that name, or null.
inline const Shape *findShape(QStringView name)
{
    for (const Shape &shape : kShapes)
        if (name == QLatin1String(shape.name))
            return &shape;
    return nullptr;
}

// kPatternSize bytes of text in the shape, to be repeated to the wanted size.
inline QByteArray pattern(const Shape &shape)
{
    const QByteArray name(shape.name);
    if (name == "crlf")
        return lines(kPatternSize, "\r\n");
    if (name == "cr")
        return lines(kPatternSize, "\r");
    return words(kPatternSize, name == "words");
}
