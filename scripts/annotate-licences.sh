#!/bin/sh

# SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Puts the two-line SPDX header (copyright and licence, REUSE's convention) at the top of every
# tracked source file that has none: C++ and its .in templates, CMake and shell scripts. A
# shebang line stays first. Files that already have a header are left as they are, so running
# it again changes nothing; run it after adding or merging files, then `reuse lint`. Forms,
# data files and the like are covered by .reuse/dep5 instead.
set -eu
cd "$(dirname "$0")/.."

# style, then git pathspecs: the tracked files that match get a header in that comment style
# ("" lets reuse tell it from the file's name).
annotate() {
    style=$1
    shift
    git ls-files -z -- "$@" | xargs -0 -r reuse annotate --template=quellnode \
        --copyright="QuellnodeTools developers <quellnode-tools@example.org>" \
        --license=GPL-3.0-or-later --skip-existing ${style:+--style=$style} >>"$log"
}

main() {
    command -v reuse >/dev/null || {
        echo "annotate-licences: reuse is missing (apt-get install reuse)" >&2
        exit 1
    }
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    annotate "" '*.cpp' '*.h' '*CMakeLists.txt' '*.cmake' '*.sh'
    annotate c '*.h.in' '*.cpp.in'
    annotate python .ci/run
    grep '^Successfully changed header of ' "$log" |
        sed 's/^Successfully changed header of/header added:/' | sort -u
    echo "annotate-licences: $(grep -c '^Successfully' "$log" || true) files given a header"
}

# The script gives itself a header too: the whole of it is read before main runs, and exit
# keeps the shell from reading on in a file that has changed under it.
main "$@"; exit
