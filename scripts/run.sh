#!/usr/bin/env bash
# Installs what is missing, builds Zantrel and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset ci >/dev/null
cmake --build --preset ci --target zantrel
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: starting Zantrel under xvfb-run"
    exec xvfb-run -a -s "-screen 0 1280x800x24" build/ci/zantrel
fi
exec build/ci/zantrel
