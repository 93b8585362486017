#!/bin/sh

# SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs what the build needs (Debian 12 packages, only those missing) and builds into
# build/: the targets named as arguments, or everything (tool, simulator, tests, benchmarks).
set -eu
cd "$(dirname "$0")/.."

# One setup at a time in this checkout: the quick start's two commands (one starts the tool, one
# runs the tests) may be started side by side, and two builds in one tree archive the same
# library at the same moment ("ar: unable to copy file"); two apt-get runs refuse each other.
# The lock is held until this script ends.
mkdir -p build
exec 9>build/.setup-lock
if ! flock -n 9; then
    echo "Waiting for the other setup or build of this checkout to finish..."
    flock 9
fi

# xvfb and xdotool: the real-window test runs the program on its own X server with real input;
# libxcb-damage0-dev, libxcb-xtest0-dev: the line-rate benchmark watches the window's pixels
# change and presses keys at a known moment.
# libgensio-dev: the network link (RFC 2217 and raw TCP); ser2net: the gateway the tests start;
# libssl-dev: the host check of a TLS gateway's certificate; openssl: the tests' certificates.
# help2man, librsvg2-bin: a man page and the icon's sizes for the package; reuse, lintian,
# appstream, desktop-file-utils: the licence and package checks.
# libfaketime: the chart's real-window test runs the program on a faster clock.
packages="g++ cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools qt6-serialport-dev
libgl-dev qt6-qpa-plugins fonts-liberation clang libclang-rt-14-dev dpkg-dev xvfb xdotool libxcb-damage0-dev libxcb-xtest0-dev qt6-charts-dev libqt6opengl6-dev
qt6-translations-l10n libgensio-dev ser2net libssl-dev openssl libfaketime
help2man librsvg2-bin reuse lintian appstream desktop-file-utils"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -gt 0 ]; then
    cmake --build build -j"$(nproc)" --target "$@"
else
    cmake --build build -j"$(nproc)"
fi
