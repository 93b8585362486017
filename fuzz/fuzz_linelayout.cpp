// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// libFuzzer target: the console's line layout. Any text, laid out at once and laid out as it
// arrives in pieces of any sizes (a CR LF, a UTF-8 character split between two pieces), gives
// the same rows; every row starts inside the text, after the one before, and holds no more
// than a row may.
//
// The input's first two bytes choose the width, the next ones the sizes of the pieces; the
// rest is the text.

#include "console/linelayout.h"

#include <QByteArrayView>
#include <QFont>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_linelayout: %s\n", what);
        std::abort();
    }
}

// Made once and never destroyed: libFuzzer ends the process from inside exit().
QGuiApplication *application = nullptr;
QFont *consoleFont = nullptr;

std::vector<qint64> rows(const LineLayout &layout)
{
    std::vector<qint64> starts;
    starts.reserve(std::size_t(layout.rowCount()));
    for (qint64 row = 0; row < layout.rowCount(); ++row)
        starts.push_back(layout.rowStart(row));
    return starts;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Fonts need a GUI application; no display is needed to measure them.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    application = new QGuiApplication(*argc, *argv);
    consoleFont = new QFont(QStringLiteral("Liberation Mono"), 10);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const qreal width = 1 + (data[0] | (data[1] << 8)) % 1200;
    const std::size_t pieceBytes = 1 + data[2] % 16;
    if (size < 3 + pieceBytes)
        return 0;
    const std::uint8_t *pieces = data + 3;
    const QByteArrayView text(reinterpret_cast<const char *>(data + 3 + pieceBytes),
                              qsizetype(size - 3 - pieceBytes));

    LineLayout whole(*consoleFont);
    whole.setWidth(width);
    whole.update(text);

    LineLayout inPieces(*consoleFont);
    inPieces.setWidth(width);
    qsizetype arrived = 0;
    for (std::size_t i = 0; arrived < text.size(); ++i) {
        arrived = std::min(text.size(), arrived + 1 + pieces[i % pieceBytes] % 64);
        inPieces.update(text.first(arrived));
        check(inPieces.scanned() <= arrived && inPieces.scanned() >= arrived - 3,
              "at most an unfinished character left for later");
    }
    check(whole.scanned() == inPieces.scanned(), "the same bytes consumed");

    const std::vector<qint64> starts = rows(whole);
    check(starts == rows(inPieces), "the same rows, whole or in pieces");
    check(!starts.empty() && starts.front() == 0, "the first row starts at the start");
    for (std::size_t row = 1; row < starts.size(); ++row) {
        check(starts[row] > starts[row - 1], "rows in order, none empty but the last");
        check(starts[row] - starts[row - 1] <= LineLayout::kMaxRowBytes, "a row's bytes");
    }
    check(starts.back() <= text.size(), "rows inside the text");
    for (qint64 row = 0; row < whole.rowCount(); ++row)
        check(whole.rowOf(starts[std::size_t(row)]) == row, "a row's start is in that row");
    return 0;
}
