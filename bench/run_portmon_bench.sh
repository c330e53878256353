#!/bin/sh
# Builds the capture agent's benchmark optimised (the CI configuration, into
# build/ci unless told otherwise) and times many small writes to a
# pseudo-terminal unwatched, watched by the agent and under strace. Needs root:
# the agent is started directly.
# Usage: bench/run_portmon_bench.sh [build folder] [writes] [rounds]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/ci}
writes=${2:-200000}
if [ "$(id -u)" -ne 0 ]; then
    echo "run as root: the benchmark starts the capture agent directly" >&2
    exit 2
fi
if [ "$build" = build/ci ]; then
    cmake --preset ci >/dev/null
else
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANTREL_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target portmon_bench
if [ ! -x "$build/bench/portmon_bench" ]; then
    echo "portmon_bench was not built: the capture agent needs libbpf, bpftool, clang and BTF" >&2
    exit 1
fi
uptime
"$build/bench/portmon_bench" "$writes" "${3:-3}"
