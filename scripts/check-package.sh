#!/bin/sh

# SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# The licence and the Debian package, on a tree built by setup.sh: reuse lint, the AppStream
# metadata and the desktop entry, the .deb built by CPack and read by lintian, then (as root)
# installed with dpkg and apt, each installed program run, and taken away again. Each check
# prints its own summary; the first that fails stops the script.
set -eu
cd "$(dirname "$0")/.."
app_id=org.quellnode.QuellnodeTools

echo "== reuse lint"
reuse lint || {
    echo "reuse lint: files without a licence (above): ./scripts/annotate-licences.sh gives" \
        "source files their header; list data files in .reuse/dep5" >&2
    exit 1
}

echo "== appstreamcli validate"
# --no-net: the screenshot's and the home page's addresses are not fetched (no network here).
appstreamcli validate --no-net "packaging/$app_id.metainfo.xml"
echo "== desktop-file-validate"
desktop-file-validate "packaging/$app_id.desktop"
echo "$app_id.desktop: valid"

echo "== cpack -G DEB"
rm -f build/quellnode-tools_*.deb
(cd build && cpack -G DEB)
deb=$(ls build/quellnode-tools_*.deb)
dpkg-deb --field "$deb" Package Version Section Depends
# Every library package dpkg-shlibdeps found must be named in the copyright file (made from
# the About window's table), the C and C++ runtime and Qt's platform plugins aside.
for package in $(dpkg-deb --field "$deb" Depends | tr ',' '\n' | sed 's/(.*//; s/ //g'); do
    case $package in libc6 | libgcc-s1 | libstdc++6 | qt6-qpa-plugins) continue ;; esac
    grep -q "[ (]$package[,)]" build/packaging/copyright || {
        echo "$package: a dependency the copyright file (src/app/linkedlibraries.cpp) does not name" >&2
        exit 1
    }
done
echo "every library package in Depends is named in the copyright file"

echo "== appstreamcli validate-tree (the package's files: metadata, desktop entry, icons)"
tree=$(mktemp -d)
dpkg-deb --extract "$deb" "$tree"
status=0
appstreamcli validate-tree --no-net "$tree" || status=$?
rm -rf "$tree"
[ "$status" -eq 0 ]

echo "== lintian $deb"
report=build/lintian.txt
# Errors and warnings fail; informational and pedantic tags are shown, and the overridden ones
# with the reason packaging/lintian-overrides gives. (lintian's own --fail-on would count the
# overridden ones too once they are shown, so the verdict is taken from the report.)
lintian --display-info --pedantic --show-overrides --fail-on none "$deb" >"$report" 2>&1
grep -v '^running with root privileges' "$report" || true
count() { grep -c "^$1: " "$report" || true; }
echo "lintian: $(count E) errors, $(count W) warnings, $(count I) informational, $(count P) pedantic," \
    "$(count O) overridden"
if [ "$(count E)" -ne 0 ] || [ "$(count W)" -ne 0 ]; then
    echo "lintian: errors or warnings (above): fix them, or override one with its reason" >&2
    exit 1
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "== not root: $deb is built and checked but not installed (run as root to install it)"
    exit 0
fi

# One package check at a time installs on this machine (several work trees may run the tests
# at once): the lock is held from here to the end.
exec 9>/tmp/quellnode-tools-package-check.lock
flock 9

echo "== dpkg -i $deb, apt-get -f install"
was_installed=no
dpkg-query -W -f='${Status}' quellnode-tools 2>/dev/null | grep -q "install ok installed" && was_installed=yes
tries=0
until dpkg -i "$deb"; do
    # Missing dependencies leave it unpacked, for apt-get -f install to finish; another package
    # tool holding dpkg's lock (an apt-get of setup.sh elsewhere) is waited for.
    dpkg-query -W -f='${Status}' quellnode-tools 2>/dev/null | grep -q "^install ok" && break
    tries=$((tries + 1))
    [ "$tries" -lt 60 ] || exit 1
    sleep 5
done
DEBIAN_FRONTEND=noninteractive apt-get -f install -y -qq -o DPkg::Lock::Timeout=300
dpkg-query -W -f='${Status}\n' quellnode-tools | grep -q "install ok installed"

echo "== the installed programs"
# No display: --help and --version must not need one.
for run in "quellnode-tools --version" "quellnode-tools --help" "quellnode-cli --version" \
    "quellnode-cli --help" "quellnode-sim --help"; do
    # shellcheck disable=SC2086
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/$run)
    echo "$run: $(printf '%s\n' "$out" | head -1)"
done
desktop-file-validate "/usr/share/applications/$app_id.desktop"
echo "/usr/share/applications/$app_id.desktop: valid"
appstreamcli validate --no-net "/usr/share/metainfo/$app_id.metainfo.xml"
for page in quellnode-tools quellnode-cli quellnode-sim; do
    path=$(man -w "$page")
    echo "man page: $path"
done

if [ "$was_installed" = no ]; then
    echo "== dpkg -r quellnode-tools (it was not installed before)"
    dpkg -r quellnode-tools >/dev/null
else
    echo "== quellnode-tools was installed before: this build's package stays installed"
fi
echo "package checks: all passed"
