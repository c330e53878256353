#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds everything once with
# the extra warnings as errors and runs every test headless, then builds and
# runs every test again under AddressSanitizer and UBSan with leak detection,
# gives each fuzzer a short run when there are fuzzers, and finally checks the
# desktop files and builds, installs, starts and removes the Debian package
# (scripts/check-dist.sh, as root or through sudo). Every stage
# runs even when an earlier one failed (tests only after their build); the
# exit status says whether all of them passed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
failed=()

stage() {
    echo "== $1"
}

stage "Formatting"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run -Werror || failed+=(formatting)
else
    find app calc led hexbin serial portmon hexedit tests tools bench \
        \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null |
        xargs -0 -r clang-format --dry-run -Werror || failed+=(formatting)
fi

stage "Build with warnings as errors, all tests"
if cmake --preset werror && cmake --build --preset werror -j "$jobs"; then
    ctest --preset werror -j "$jobs" || failed+=("tests")
else
    failed+=("werror build")
fi

stage "AddressSanitizer and UBSan, all tests"
if cmake --preset asan && cmake --build --preset asan -j "$jobs"; then
    ctest --preset asan -j "$jobs" || failed+=("sanitizer tests")
else
    failed+=("sanitizer build")
fi

if [ -f scripts/fuzz.sh ]; then
    stage "Fuzzers"
    bash scripts/fuzz.sh 20 || failed+=(fuzzers)
fi

stage "Desktop files and the Debian package"
bash scripts/check-dist.sh || failed+=("dist check")

if [ ${#failed[@]} -ne 0 ]; then
    printf 'FAILED: %s\n' "${failed[@]}"
    exit 1
fi
echo "All checks passed."
