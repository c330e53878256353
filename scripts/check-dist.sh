#!/usr/bin/env bash
# Checks what an installed Zantrel brings: the desktop entry and the AppStream
# data pass their validators; the Debian package installs with apt-get, starts
# offscreen in a fresh home and writes its settings to ~/.config/zantrel,
# answers --version, brings zantrel-cli (working without a display, without
# Qt Gui, with its manual page and bash completion), and removes cleanly. apt-get runs as root (through sudo
# when not root).
#
#   scripts/check-dist.sh              package a Release build of the programs
#                                      alone (preset "package", build/package)
#   scripts/check-dist.sh BUILD-DIR    package the programs of a build folder
#                                      configured with the prefix /usr (the
#                                      werror preset's build/werror), without
#                                      compiling them again
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-}

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
version=$(sed -n 's/^project(Zantrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
fail() {
    echo "check-dist: $*" >&2
    exit 1
}

echo "-- desktop entry and AppStream data"
desktop-file-validate dist/zantrel.desktop
appstreamcli validate --no-net dist/org.zantrel.Zantrel.metainfo.xml

if [ -z "$build" ]; then
    echo "-- Release build and package"
    out=build/package
    rm -f "$out"/zantrel_*.deb
    cmake --preset package >/dev/null
    cmake --build --preset package -j "$(nproc)"
    cpack --preset package >/dev/null
else
    echo "-- package from $build"
    [ -f "$build/CPackConfig.cmake" ] || fail "$build is not a configured build folder"
    prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
    [ "$prefix" = /usr ] || fail "$build installs into '$prefix', a package needs /usr"
    out=$build/package
    rm -f "$out"/zantrel_*.deb
    # Everything the package holds; already built by the build's own stage.
    targets=(zantrel zantrel-cli zantrel-devsim zantrel_dist_files)
    grep -q '^build zantrel-portmond:' "$build/build.ninja" && targets+=(zantrel-portmond)
    cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
    cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
fi
debs=("$out"/zantrel_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package, found: ${debs[*]}"
deb=${debs[0]}
echo "$deb"
dpkg-deb --field "$deb" Package Version Architecture Depends Maintainer
contents=$(dpkg-deb --contents "$deb")
for f in usr/bin/zantrel usr/bin/zantrel-cli usr/bin/zantrel-devsim \
    usr/share/applications/zantrel.desktop usr/share/metainfo/org.zantrel.Zantrel.metainfo.xml \
    usr/share/man/man1/zantrel.1.gz usr/share/man/zh_CN/man1/zantrel.1.gz \
    usr/share/man/man1/zantrel-cli.1.gz usr/share/bash-completion/completions/zantrel-cli \
    usr/share/icons/hicolor/scalable/apps/zantrel.svg \
    usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/zantrel.png; do
    grep -q " \./$f\$" <<<"$contents" || fail "$f missing from the package"
done
# shlibdeps found the Qt libraries the program links.
dpkg-deb --field "$deb" Depends | grep -q 'libqt6widgets6' || fail "no Qt dependency"

echo "-- install, start, remove"
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "./$deb" >/dev/null
home=$(mktemp -d)
# Whatever fails below, the package does not stay installed.
cleanup() {
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get remove -y -qq zantrel >/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

file /usr/share/icons/hicolor/48x48/apps/zantrel.png | grep -q 'PNG image data, 48 x 48' ||
    fail "the 48x48 icon is not a 48x48 PNG"
got=$(/usr/bin/zantrel --version)
[ "$got" = "zantrel $version" ] || fail "--version printed '$got', expected 'zantrel $version'"

# The command-line tools work without a display and load no GUI library.
got=$(/usr/bin/zantrel-cli --version)
[ "$got" = "zantrel-cli $version" ] || fail "zantrel-cli --version printed '$got'"
printf 123456789 >"$home/check.txt"
got=$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/zantrel-cli crc --all "$home/check.txt")
[ "$got" = "ccitt 31C3  $home/check.txt
crc16 FEE8  $home/check.txt
crc32 CBF43926  $home/check.txt" ] || fail "zantrel-cli crc --all printed '$got'"
! ldd /usr/bin/zantrel-cli | grep -Eq 'libQt6(Gui|Widgets)' || fail "zantrel-cli loads Qt Gui"
man -l /usr/share/man/man1/zantrel-cli.1.gz >/dev/null 2>&1 ||
    zcat /usr/share/man/man1/zantrel-cli.1.gz | grep -q '^\.TH ZANTREL-CLI 1' ||
    fail "the zantrel-cli manual page does not read"
bash -c 'source /usr/share/bash-completion/completions/zantrel-cli && complete -p zantrel-cli' \
    >/dev/null || fail "the bash completion of zantrel-cli does not load"

# A fresh user: no settings anywhere yet. The program runs until timeout ends it.
status=0
env -u XDG_CONFIG_HOME HOME="$home" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$home" \
    timeout 4 /usr/bin/zantrel >"$home/out.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || { cat "$home/out.log"; fail "zantrel ended early with status $status"; }
ini=$home/.config/zantrel/zantrel.INI
[ -f "$ini" ] || fail "$ini was not created"
cmp -s "$ini" app/default_settings.ini || fail "$ini is not the default settings text"
[ ! -e /usr/bin/zantrel.INI ] || fail "settings were written beside /usr/bin/zantrel"
echo "settings created: $ini ($(wc -c <"$ini") bytes)"

status=0
env HOME="$home" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$home" \
    /usr/bin/zantrel --page nosuchpage >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "--page nosuchpage ended with $status, expected 2"

trap 'rm -rf "$home"' EXIT
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get remove -y -qq zantrel >/dev/null
[ ! -e /usr/bin/zantrel ] || fail "/usr/bin/zantrel is still there after removal"
echo "check-dist: all checks passed"
