#!/bin/sh

# SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Sets everything up, starts the controller simulator on a pseudo-terminal and then the tool.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh quellnode-tools quellnode-sim

link=/tmp/quellnode-sim
./build/sim/quellnode-sim --link "$link" &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT INT TERM
# The simulator makes the link once its pseudo-terminal is up.
i=0
while [ ! -e "$link" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done

echo
echo "  Controller simulator is running (code 1234)."
echo "  In QuellnodeTools type  $link  into the port box, press \"OPEN/CLOSE COM port\","
echo "  then \"Zaloguj\" and enter the code 1234."
echo

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "  No display found: the window is served over VNC on localhost:5900."
    export QT_QPA_PLATFORM=vnc:size=1024x768
fi
./build/src/app/quellnode-tools
