#!/usr/bin/env bash
# zantrel-cli timed as a whole process, next to the usual tools in the same
# run: hex2bin and bin2hex of a 64 KiB image against objcopy and srec_cat, and
# the CRC-32 of a 256 MiB file against srec_cat and rhash. Prints the median
# time of each and the ratio theirs / ours (above 1: zantrel-cli is faster).
# Uses hyperfine when installed, else times the runs itself. Checks first that
# every tool gives the same bytes and the same CRC.
#
#   bench/run_cli_bench.sh [build folder]   (default build/rel, Release, made
#                                            when it has no zantrel-cli)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/rel}
cli=$build/cli/zantrel-cli
if [ ! -x "$cli" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$build" --target zantrel-cli
fi
for tool in objcopy srec_cat rhash; do
    command -v "$tool" >/dev/null || {
        echo "$tool missing: apt-get install -y binutils srecord rhash" >&2
        exit 1
    }
done
cli=$(realpath "$cli")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"

fail() {
    echo "run_cli_bench: $*" >&2
    exit 1
}

# A 64 KiB image in the plain HEX dialect (16-byte records, no address records).
head -c 65536 /dev/urandom >img.bin
"$cli" bin2hex img.bin -o img.hex
"$cli" hex2bin img.hex -o ours.bin
objcopy -I ihex -O binary img.hex objcopy.bin
srec_cat img.hex -intel -o srec.bin -binary
cmp -s ours.bin img.bin && cmp -s objcopy.bin img.bin && cmp -s srec.bin img.bin ||
    fail "the three hex2bin results differ"
objcopy -I binary -O ihex img.bin objcopy.hex
srec_cat img.bin -binary -o srec.hex -intel -Output_Block_Size 16
srec_cat srec.hex -intel -o back2.bin -binary
cmp -s back2.bin img.bin || fail "srec_cat's HEX does not give the image back"

head -c $((256 * 1024 * 1024)) /dev/urandom >big.bin
ours_crc=$("$cli" crc -k crc32 big.bin)
rhash_crc=$(rhash --printf='%C' big.bin)
at=0x40000000
srec_crc=$(srec_cat big.bin -binary -crc32-b-e $at -crop $at 0x40000004 -offset -$at -o - -binary |
    od -An -tx1 | tr -d ' \n' | tr a-f A-F)
[ "$ours_crc" = "$rhash_crc" ] && [ "$ours_crc" = "$srec_crc" ] ||
    fail "CRC-32 differs: zantrel-cli $ours_crc, rhash $rhash_crc, srec_cat $srec_crc"

# median_ms RUNS COMMAND: the median wall time of RUNS runs, in milliseconds.
if command -v hyperfine >/dev/null; then
    timer="hyperfine"
    median_ms() {
        local runs=$1
        shift
        hyperfine --style none --warmup 1 --runs "$runs" --export-json t.json "$*" >/dev/null
        python3 -c 'import json; print("%.2f" % (json.load(open("t.json"))["results"][0]["median"] * 1000))'
    }
else
    timer="own timing loop (hyperfine not installed)"
    median_ms() {
        local runs=$1
        shift
        bash -c "$*" >/dev/null 2>&1 # warm-up
        local times=()
        for _ in $(seq "$runs"); do
            local start end
            start=$(date +%s%N)
            bash -c "$*" >/dev/null 2>&1
            end=$(date +%s%N)
            times+=($(((end - start) / 1000)))
        done
        printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END {
            m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.2f\n", m / 1000 }'
    }
fi

printf 'zantrel-cli %s, %s, %d cores, load %s\n' "$("$cli" --version | cut -d' ' -f2)" "$timer" \
    "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-26s %10s   %-9s %10s   %s\n' "task" "ours ms" "tool" "theirs ms" "theirs/ours"
row() {
    local task=$1 ours=$2 tool=$3 theirs=$4
    printf '%-26s %10s   %-9s %10s   %.2f\n' "$task" "$ours" "$tool" "$theirs" \
        "$(awk -v a="$theirs" -v b="$ours" 'BEGIN { print a / b }')"
}

# -o syncs the new file to disk before renaming it over the old one (the
# others write in place without syncing); to standard output it does not.
ours=$(median_ms 30 "$cli hex2bin img.hex -o out.bin")
ours_stdout=$(median_ms 30 "$cli hex2bin img.hex >out.bin")
objcopy_ms=$(median_ms 30 "objcopy -I ihex -O binary img.hex out.bin")
row "hex2bin 64 KiB" "$ours" objcopy "$objcopy_ms"
row "hex2bin 64 KiB" "$ours" srec_cat "$(median_ms 30 "srec_cat img.hex -intel -o out.bin -binary")"
row "hex2bin 64 KiB, stdout" "$ours_stdout" objcopy "$objcopy_ms"
ours=$(median_ms 30 "$cli bin2hex img.bin -o out.hex")
ours_stdout=$(median_ms 30 "$cli bin2hex img.bin >out.hex")
objcopy_ms=$(median_ms 30 "objcopy -I binary -O ihex img.bin out.hex")
row "bin2hex 64 KiB" "$ours" objcopy "$objcopy_ms"
row "bin2hex 64 KiB" "$ours" srec_cat \
    "$(median_ms 30 "srec_cat img.bin -binary -o out.hex -intel -Output_Block_Size 16")"
row "bin2hex 64 KiB, stdout" "$ours_stdout" objcopy "$objcopy_ms"
ours=$(median_ms 30 "$cli --version")
row "start-up (--version)" "$ours" objcopy "$(median_ms 30 "objcopy --version")"
ours=$(median_ms 5 "$cli crc -k crc32 big.bin")
row "crc32 256 MiB" "$ours" srec_cat "$(median_ms 3 "srec_cat big.bin -binary -crc32-b-e $at \
    -crop $at 0x40000004 -o /dev/null -binary")"
row "crc32 256 MiB" "$ours" rhash "$(median_ms 5 "rhash --printf='%C' big.bin")"
