#!/usr/bin/env bash
# Installs the Debian 12 packages Zantrel needs, skipping those already
# present. Uses sudo when not run as root.
#
#   scripts/install-deps.sh run    what building and running the program needs
#   scripts/install-deps.sh test   that, and the tests, benchmarks, fuzzers,
#                                  formatting check and packaging checks
set -euo pipefail

run_packages=(
    build-essential cmake ninja-build ccache pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-l10n-tools qt6-tools-dev
    libgl-dev zlib1g-dev
    libgmp-dev libelf-dev libdw-dev
    clang libbpf-dev bpftool libcap-dev linux-libc-dev policykit-1
    fonts-wqy-microhei xvfb xauth
)
test_packages=(
    clang-format python3
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    srecord rhash strace
    libfuzzer-14-dev
    librsvg2-bin desktop-file-utils appstream dpkg-dev file
)

case "${1:-test}" in
run) packages=("${run_packages[@]}") ;;
test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
*)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "${missing[@]}"
