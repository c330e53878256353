#!/usr/bin/env bash
# Installs what is missing to build and run (no test packages), builds Zantrel
# and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake --preset app >/dev/null
cmake --build --preset app
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: starting Zantrel under xvfb-run"
    exec xvfb-run -a -s "-screen 0 1280x800x24" build/app/zantrel "$@"
fi
exec build/app/zantrel "$@"
