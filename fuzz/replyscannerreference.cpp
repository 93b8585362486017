// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The copy-and-reverse scanner the reply scanner's fuzz target compares with, compiled apart:
// fuzz/harness.ignorelist leaves this file out of the coverage that steers libFuzzer.

#include "replyscannerreference.h"

#include "reference/copyreversescanner.h"

ReplyScanner::Result referenceScan(QByteArrayView console)
{
    return CopyReverseScanner::scan(console);
}

bool sameAsReference(const ReplyScanner::Result &a, const ReplyScanner::Result &b)
{
    return CopyReverseScanner::sameResult(a, b);
}
