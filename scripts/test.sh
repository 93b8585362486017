#!/bin/sh

# SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Sets everything up, checks the licence and the package (reuse lint, lintian, the .deb
# installed and tried) and runs every test (unit, widget, end-to-end, fuzz smoke run) through CTest.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
# The licence and the Debian package, unless only some tests were asked for.
[ $# -gt 0 ] || ./scripts/check-package.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -j2 "$@"
