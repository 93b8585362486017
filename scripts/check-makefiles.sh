#!/bin/sh

# SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# A parallel build with CMake's default generator (Unix Makefiles), the one a contributor gets
# from a plain `cmake -S . -B build`, in a tree of its own (build-makefiles; the tests build
# with Ninja, scripts/setup.sh). Arguments go to the configure step (.ci/run builds the
# programs and their libraries only).
#
# Besides a green build it checks that every step ran once: a library archived twice, or an
# object or a file generated twice, would be two rules that make runs side by side with -j,
# and such a build fails only when the two happen to overlap ("ar: unable to copy file": the
# second archive step deletes the library while the first is still writing it). Counted from
# the log, that shows in every build, not only in an unlucky one.
set -eu
cd "$(dirname "$0")/.."
dir=build-makefiles
rm -rf "$dir"
cmake -S . -B "$dir" -G "Unix Makefiles" "$@" >/dev/null
log=$dir/build.log
start=$(date +%s)
if ! cmake --build "$dir" -j"$(nproc)" >"$log" 2>&1; then
    cat "$log"
    echo "Unix Makefiles build failed (its log above)" >&2
    exit 1
fi
seconds=$(($(date +%s) - start))
# Make's progress lines, "[ 42%] Linking CXX static library libquellnode_gui.a", without the
# percentage: each must be there once.
steps=$(sed -n 's/^\[ *[0-9]*%\] //p' "$log")
twice=$(printf '%s\n' "$steps" | sort | uniq -d)
archiver=$(grep -E '^(/usr/bin/)?(ar|ranlib):' "$log" || true)
if [ -n "$twice" ] || [ -n "$archiver" ]; then
    cat "$log"
    [ -z "$twice" ] || printf 'run more than once in one build:\n%s\n' "$twice" >&2
    [ -z "$archiver" ] || printf 'the archiver complained:\n%s\n' "$archiver" >&2
    exit 1
fi
echo "Unix Makefiles build (-j$(nproc)): green in $seconds s," \
    "$(printf '%s\n' "$steps" | grep -c 'Linking CXX static library') static libraries" \
    "and $(printf '%s\n' "$steps" | grep -c '') steps, each run once"
rm -rf "$dir"
