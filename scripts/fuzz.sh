#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang) and runs each one for
# the given number of seconds on a copy of its seed corpus, so that what the
# run discovers never grows the corpus in the repository; as many at a time as
# there are processors. Prints per target the executions and whether it
# crashed; exits non-zero when any target did. Crashing inputs are kept in
# build/fuzz/crashes/.
#
#   scripts/fuzz.sh [seconds-per-target]    (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [seconds-per-target]" >&2
    exit 2
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

# The targets the build made (their list lives in tests/fuzz/CMakeLists.txt).
targets=()
for f in build/fuzz/tests/fuzz/fuzz_*; do
    [ -f "$f" ] && [ -x "$f" ] && targets+=("${f##*/fuzz_}")
done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz.sh: no fuzz targets were built" >&2; exit 1; }

# Memory-backed when possible: the settings writer syncs every file it writes.
work=$(mktemp -d /dev/shm/zantrel-fuzz.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
crashes=$PWD/build/fuzz/crashes
mkdir -p "$crashes"

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

# run_target NAME: one fuzzer; its exit status goes to NAME.status.
run_target() {
    local t=$1
    local corpus=$work/corpus/$t
    mkdir -p "$corpus" "$work/tmp/$t"
    cp -R "tests/fuzz/corpus/$t/." "$corpus/"
    # The readers that take a path get their scratch files in the work folder.
    local status=0
    TMPDIR=$work/tmp/$t "build/fuzz/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$crashes/$t-" "$corpus" >"$work/$t.log" 2>&1 || status=$?
    echo "$status" >"$work/$t.status"
}

running=0
for t in "${targets[@]}"; do
    if [ "$running" -ge "$(nproc)" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    run_target "$t" &
    running=$((running + 1))
done
wait

failed=0
for t in "${targets[@]}"; do
    status=$(cat "$work/$t.status" 2>/dev/null || echo 255)
    log=$work/$t.log
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    if [ "$status" -eq 0 ]; then
        printf '%-16s %12s executions %8s exec/s   no crash\n' "$t" "${execs:-?}" "${rate:-?}"
    else
        failed=1
        printf '%-16s %12s executions %8s exec/s   CRASH (exit %d)\n' "$t" "${execs:-?}" \
            "${rate:-?}" "$status"
        grep -E '^(==[0-9]+== ?ERROR|.*invariant failed|.*runtime error|SUMMARY|artifact_prefix|Test unit written)' \
            "$log" | head -n 20 || tail -n 30 "$log"
    fi
done
exit "$failed"
