#!/bin/sh
# Builds the benchmarks in Release (into build/rel unless told otherwise), makes
# a 256 MiB file of random bytes and compares our CRCs with srec_cat and rhash,
# then measures how late the GUI thread gets during the CRC of a 1 GiB file.
# Usage: bench/run_crc_bench.sh [build folder] [benchmark flags...]
set -eu
build=${1:-build/rel}
[ $# -gt 0 ] && shift
bench="$build/bench/crc_bench"
latency="$build/bench/gui_latency_bench"
if [ ! -x "$bench" ] || [ ! -x "$latency" ]; then
    cmake -S "$(dirname "$0")/.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target crc_bench gui_latency_bench
fi
for tool in srec_cat rhash; do
    command -v "$tool" >/dev/null || { echo "$tool missing: apt-get install -y srecord rhash" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
head -c $((256 * 1024 * 1024)) /dev/urandom > "$work/crc256.bin"
"$bench" "$work/crc256.bin" "$@"
"$latency" "$work"
