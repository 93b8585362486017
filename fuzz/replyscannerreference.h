#pragma once

#include "replies/replyscanner.h"

#include <QByteArrayView>

// The copy-and-reverse scanner, called through a file of its own (see fuzz/harness.ignorelist).
ReplyScanner::Result referenceScan(QByteArrayView console);
bool sameAsReference(const ReplyScanner::Result &a, const ReplyScanner::Result &b);
