// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "replies/replyscanner.h"

#include <QByteArrayView>

// The copy-and-reverse scanner, called through a file of its own (see fuzz/harness.ignorelist).
ReplyScanner::Result referenceScan(QByteArrayView console);
bool sameAsReference(const ReplyScanner::Result &a, const ReplyScanner::Result &b);
