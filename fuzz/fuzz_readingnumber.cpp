// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// libFuzzer target: any text as a value of an input reading, read as the chart's number. The
// number is NaN or finite, never an infinity; blanks around the text change nothing; and a
// number is read again from its own shortest text as the same number.

#include "readings/readinglog.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_readingnumber: %s\n", what);
        std::abort();
    }
}

bool same(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const float value = ReadingLog::number(text);
    check(std::isnan(value) || std::isfinite(value), "NaN or a finite number");
    check(same(ReadingLog::number(QStringLiteral(" ") + text + QStringLiteral("\t")), value),
          "blanks around the text");
    if (!std::isnan(value)) {
        const QString shortest = QString::number(double(value), 'g', 9);
        check(same(ReadingLog::number(shortest), value), "read again from its own text");
    }
    return 0;
}
