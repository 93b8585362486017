// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

// A benchmark that runs each measurement in a child process of its own (the same binary,
// with arguments that say what to measure), so that every resident figure starts from a
// fresh heap and no run inherits the allocator's history of another. The child prints its
// figures as one line that starts with "RESULT "; the parent gets that line's rest.
namespace ChildRun {

// Runs this program with the arguments and waits for it. The text after "RESULT " of the
// child's last result line, or nothing when the child failed or printed none. The child's
// errors go to ours.
std::optional<QByteArray> run(const QStringList &arguments);

// In the child: prints the result line.
void printResult(const QByteArray &result);

} // namespace ChildRun
