#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs every test tier
# (unit, integration, e2e under a private X server), then builds the unit and
# integration tiers (fuzz replays included) with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs them again. LOMIR_SANITIZERS=0 skips
# the second pass.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="${LOMIR_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DLOMIR_WERROR=ON
cmake --build "$build" -j "$(nproc)"
(cd "$build" && xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure --timeout 300 "$@")

if [ "${LOMIR_SANITIZERS:-1}" != 0 ]; then
  asan_build="${LOMIR_ASAN_BUILD_DIR:-$root/build-asan}"
  cmake -S "$root" -B "$asan_build" -G Ninja -DLOMIR_WERROR=ON -DLOMIR_SANITIZE=address,undefined
  targets=(unit_tests integration_tests)
  while IFS= read -r target; do targets+=("$target"); done < <(
    sed -n 's/^lomir_fuzz_target(\([a-z_]*\) .*/\1_fuzz_replay/p' "$root/tests/CMakeLists.txt")
  cmake --build "$asan_build" -j "$(nproc)" --target "${targets[@]}"
  cd "$asan_build"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure --timeout 600 -L 'unit|integration'
fi
