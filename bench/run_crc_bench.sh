#!/bin/sh
# Builds nothing: run after
#   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build/rel --target crc_bench
# Usage: bench/run_crc_bench.sh [build folder] [benchmark flags...]
set -eu
build=${1:-build/rel}
[ $# -gt 0 ] && shift
bench="$build/bench/crc_bench"
[ -x "$bench" ] || { echo "no $bench: build the crc_bench target in Release first" >&2; exit 1; }
for tool in srec_cat rhash; do
    command -v "$tool" >/dev/null || { echo "$tool missing: apt-get install -y srecord rhash" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
head -c $((256 * 1024 * 1024)) /dev/urandom > "$work/crc256.bin"
"$bench" "$work/crc256.bin" "$@"
