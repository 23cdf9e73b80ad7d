#!/usr/bin/env bash
# Installs what the build needs, builds everything on the default backend
# (GTK 3) and runs every test tier (unit, integration, desktop, e2e under a
# private X server); runs the e2e tests that need no X again under a
# headless Wayland compositor, and the geometry tests again at scale 2. Then
# builds the other backend (GTK 4) with its e2e tests and runs its e2e and
# desktop tiers (install and package) the same three ways (the unit and
# integration tiers do not depend on the backend). Last, builds the unit and integration tiers (fuzz replays
# included) with AddressSanitizer and UndefinedBehaviorSanitizer, and with
# ThreadSanitizer, and runs them again. Arguments go to every ctest run.
# LOMIR_SANITIZERS=0 skips the sanitizer passes; LOMIR_BACKENDS="gtk3" builds
# one backend.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
backends=${LOMIR_BACKENDS:-gtk3 gtk4}

# Runs ctest with the arguments given on a headless Wayland compositor of its
# own (in a private runtime folder), with no X display.
wayland_ctest() {
  local runtime socket=lomir-test compositor status=0
  runtime=$(mktemp -d)
  XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --use-pixman --socket="$socket" \
    --idle-time=0 --width=1920 --height=1080 --log="$runtime/weston.log" &
  compositor=$!
  for _ in $(seq 100); do
    [ -S "$runtime/$socket" ] && break
    sleep 0.1
  done
  if [ -S "$runtime/$socket" ]; then
    (cd "$build" && env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" GDK_BACKEND=wayland \
      ctest --output-on-failure --timeout 300 "$@") || status=$?
  else
    echo "weston did not start:" >&2
    cat "$runtime/weston.log" >&2 || true
    status=1
  fi
  kill "$compositor" 2>/dev/null || true
  wait "$compositor" || true
  rm -rf "$runtime"
  return "$status"
}

# Runs the tests of the build in `build` (those labelled `labels`, or all) on
# a private X server, the e2e tests that need no X again under Wayland, and
# the geometry tests again at scale 2.
desktop_tiers() {
  local only=()
  [ -n "$1" ] && only=(-L "$1")
  shift
  # -noreset: the X server otherwise resets whenever its last client leaves
  # and drops the connections being set up at that moment.
  (cd "$build" && xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
    ctest --output-on-failure --timeout 300 "${only[@]}" "$@")
  wayland_ctest -L e2e -LE x11 "$@"
  # Sizes and positions at scale 2, on a screen that holds the main window.
  (cd "$build" && GDK_SCALE=2 xvfb-run -a -s "-screen 0 3840x2400x24 -noreset" \
    ctest --output-on-failure --timeout 300 -L geometry "$@")
}

for backend in $backends; do
  if [ "$backend" = gtk3 ]; then
    build="${LOMIR_BUILD_DIR:-$root/build}"
    cmake -S "$root" -B "$build" -G Ninja -DLOMIR_WERROR=ON
    cmake --build "$build" -j "$(nproc)"
    desktop_tiers '' "$@"
  else
    build="$root/build-$backend"
    cmake -S "$root" -B "$build" -G Ninja -DLOMIR_WERROR=ON -DLOMIR_PLATFORM="$backend"
    cmake --build "$build" -j "$(nproc)" --target app lomir-demo e2e_tests e2e_app_tests e2e_load_tests e2e_accessibility_check
    desktop_tiers 'e2e|desktop' "$@"
  fi
done

# Builds the unit and integration tiers (fuzz replays included) in `dir` with
# the extra CMake arguments given, and runs them with the environment given.
sanitizer_pass() {
  local dir="$1"
  shift
  local cmake_args=() env_args=()
  while [ "$1" != -- ]; do cmake_args+=("$1"); shift; done
  shift
  env_args=("$@")
  cmake -S "$root" -B "$dir" -G Ninja -DLOMIR_WERROR=ON "${cmake_args[@]}"
  local targets=(unit_tests integration_tests)
  while IFS= read -r target; do targets+=("$target"); done < <(
    sed -n 's/^lomir_fuzz_target(\([a-z_]*\) .*/\1_fuzz_replay/p' "$root/tests/CMakeLists.txt")
  cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}"
  (cd "$dir" && env "${env_args[@]}" ctest --output-on-failure --timeout 600 -L 'unit|integration')
}

if [ "${LOMIR_SANITIZERS:-1}" != 0 ]; then
  sanitizer_pass "${LOMIR_ASAN_BUILD_DIR:-$root/build-asan}" -DLOMIR_SANITIZE=address,undefined -- \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # ThreadSanitizer needs clang: GCC 12 cannot instrument Boost.Asio's fences.
  "$root/scripts/setup.sh" clang-19 libclang-rt-19-dev
  sanitizer_pass "${LOMIR_TSAN_BUILD_DIR:-$root/build-tsan}" -DCMAKE_CXX_COMPILER=clang++-19 \
    -DLOMIR_SANITIZE=thread -- TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
fi
