#!/usr/bin/env bash
# Installs the Debian 12 packages Zantrel needs to build, run and test,
# skipping those already present. Uses sudo when not run as root.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config clang-format
    qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-charts-dev libgl-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev zlib1g-dev libgmp-dev
    fonts-wqy-microhei xvfb xauth
    srecord rhash
    clang libfuzzer-14-dev libbpf-dev bpftool linux-libc-dev policykit-1
)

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
