#!/bin/sh
# Sets everything up and runs every test (unit, widget, end-to-end, fuzz smoke run) through CTest.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -j2 "$@"
