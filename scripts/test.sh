#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs every test tier
# (unit, integration, e2e under a private X server).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="${LOMIR_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DLOMIR_WERROR=ON
cmake --build "$build" -j "$(nproc)"
cd "$build"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure --timeout 300 "$@"
