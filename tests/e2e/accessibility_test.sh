#!/usr/bin/env bash
# Runs the stand-in studio on a session bus of its own (which starts the
# accessibility bus when asked) and reads its accessibility tree with the
# check. Usage: accessibility_test.sh DEMO CHECK page|no-page
set -euo pipefail
demo=$1 check=$2 page=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The shell's data in a scratch home; the toolkits' bridges on.
export HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
export XDG_CACHE_HOME="$scratch/cache" GTK_A11Y=atspi
unset NO_AT_BRIDGE
dbus-run-session -- bash -c '
  "$1" >"$4/demo.log" 2>&1 &
  demo=$!
  status=0
  "$2" example.maker.lomir "Stand-in studio" "$3" 60 || status=$?
  kill "$demo" 2>/dev/null || true
  wait "$demo" 2>/dev/null || true
  [ "$status" -eq 0 ] || tail -n 20 "$4/demo.log" >&2
  exit "$status"' _ "$demo" "$check" "$page" "$scratch"
