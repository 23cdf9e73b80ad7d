#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-19 (AddressSanitizer and
# UndefinedBehaviorSanitizer included) and runs each one for a while.
# Usage: scripts/fuzz.sh [seconds per target, default 600] [target ...]
# New inputs go to build-fuzz/corpus/<target>; the seed corpus in the repo is
# only read. Crashes are written to build-fuzz/findings/<target>/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds="${1:-600}"
shift || true
"$root/scripts/setup.sh" clang-19 libclang-rt-19-dev
cd "$root"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(sed -n 's/^lomir_fuzz_target(\([a-z_]*\) .*/\1/p' tests/CMakeLists.txt)
fi
cmake --preset fuzz
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]/%/_fuzz}"
for target in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$target" "build-fuzz/findings/$target"
  echo "== $target: ${seconds}s"
  "build-fuzz/tests/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="build-fuzz/findings/$target/" \
    "build-fuzz/corpus/$target" "tests/fuzz/corpus/$target"
done
