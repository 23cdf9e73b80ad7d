#!/usr/bin/env bash
# Installs what the build needs, builds the shell and runs it against the
# bundled stand-in studio served on loopback.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="${LOMIR_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build" -j "$(nproc)" --target lomir-demo
if [ -n "${DISPLAY:-}" ]; then
  exec "$build/demo/lomir-demo"
else
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build/demo/lomir-demo"
fi
