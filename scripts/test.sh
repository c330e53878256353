#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds everything once with
# the extra warnings as errors and runs every test headless (with the fuzz
# targets' stored inputs), then builds and runs every test again under
# AddressSanitizer and UBSan with leak detection, gives each fuzzer a short
# run, and finally checks the desktop files and builds, installs, starts and
# removes the Debian package made from the first build's programs
# (scripts/check-dist.sh, as root or through sudo). Every stage runs even when
# an earlier one failed (tests only after their build); the exit status says
# whether all of them passed. Prints each stage's time at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
failed=()
times=()
stage_name=""
stage_start=$SECONDS
run_start=$SECONDS

stage() {
    finish_stage
    stage_name=$1
    stage_start=$SECONDS
    echo "== $1"
}
finish_stage() {
    [ -n "$stage_name" ] && times+=("$(printf '%4d:%02d  %s' $(((SECONDS - stage_start) / 60)) \
        $(((SECONDS - stage_start) % 60)) "$stage_name")")
    stage_name=""
}

stage "Installing missing packages"
scripts/install-deps.sh test

stage "Formatting"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run -Werror || failed+=(formatting)
else
    find app calc led hexbin serial portmon hexedit tests tools bench \
        \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null |
        xargs -0 -r clang-format --dry-run -Werror || failed+=(formatting)
fi

stage "Translations"
bash scripts/check-translations.sh || failed+=(translations)

werror_built=0
stage "Build with warnings as errors"
if cmake --preset werror && cmake --build --preset werror -j "$jobs"; then
    werror_built=1
    stage "Tests"
    ctest --preset werror -j "$jobs" || failed+=("tests")
else
    failed+=("werror build")
fi

stage "Build with AddressSanitizer and UBSan"
if cmake --preset asan && cmake --build --preset asan -j "$jobs"; then
    stage "Tests under AddressSanitizer and UBSan"
    ctest --preset asan -j "$jobs" || failed+=("sanitizer tests")
else
    failed+=("sanitizer build")
fi

stage "Fuzzers"
bash scripts/fuzz.sh 12 || failed+=(fuzzers)

stage "Desktop files and the Debian package"
if [ "$werror_built" = 1 ]; then
    bash scripts/check-dist.sh build/werror || failed+=("dist check")
else
    bash scripts/check-dist.sh || failed+=("dist check")
fi
finish_stage

echo
echo "Stage times (minutes:seconds):"
printf '%s\n' "${times[@]}"
printf '%4d:%02d  in all\n' $(((SECONDS - run_start) / 60)) $(((SECONDS - run_start) % 60))

if [ ${#failed[@]} -ne 0 ]; then
    printf 'FAILED: %s\n' "${failed[@]}"
    exit 1
fi
echo "All checks passed."
