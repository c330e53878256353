#!/bin/sh
# Builds the serial page benchmark (into build/rel unless told otherwise) and
# pushes a burst of the simulated device through a pseudo-terminal into the
# page, text and hex dump, then through cat on a bare pair.
# Usage: bench/run_serial_bench.sh [build folder] [MiB]
set -eu
build=${1:-build/rel}
mib=${2:-64}
bench="$build/bench/serial_page_bench"
if [ ! -x "$bench" ]; then
    cmake -S "$(dirname "$0")/.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target serial_page_bench
fi
QT_QPA_PLATFORM=offscreen nice -n 19 "$bench" "$mib"
