#!/usr/bin/env bash
# Starts the stand-in studio on the current X display, waits until the page
# reports every panel loaded without a bridge error, takes a screenshot
# (its path is printed), checks the window class against the launcher entry
# and ends the program as the system would, expecting exit status 0.
set -euo pipefail
demo=$1
desktop_file=$2
out_dir=$3
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no X display (run under xvfb-run)"; exit 1; }

scratch=$(mktemp -d)
pid=""
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
# A home of its own, so the run leaves the user's website data alone.
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_DATA_HOME=$scratch/home/.local/share \
       XDG_CACHE_HOME=$scratch/home/.cache GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
mkdir -p "$HOME"
# Xvfb has no GL: composited pages would paint nothing in the screenshot.
export WEBKIT_DISABLE_COMPOSITING_MODE=1

log=$scratch/demo.log
"$demo" > "$log" 2>&1 &
pid=$!

report=""
for _ in $(seq 1 600); do  # up to 5 minutes on a loaded machine
  report=$(sed -n 's/^studio report: //p' "$log" | head -n 1)
  [ -n "$report" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
if [[ "$report" != "every panel loaded"* ]]; then
  echo "FAIL: the studio did not report every panel loaded: '${report:-no report}'"
  cat "$log"
  exit 1
fi
echo "studio: $report"

shot=$out_dir/demo-screenshot.png
import -window root "$shot"
echo "screenshot: $shot"

wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop_file")
matched=""
for window in $(xdotool search --class "^$wm_class\$" 2>/dev/null); do
  if [ "$(xprop -id "$window" WM_CLASS)" = "WM_CLASS(STRING) = \"$wm_class\", \"$wm_class\"" ] &&
     [ "$(xdotool getwindowname "$window")" = '罗米尔工作站 · LOMIR' ]; then matched=$window; fi
done
if [ -z "$matched" ]; then
  echo "FAIL: no window titled 罗米尔工作站 · LOMIR has the class $wm_class of the launcher entry"
  exit 1
fi

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status after SIGTERM"; cat "$log"; exit 1; }
echo "the studio ran with every panel live and ended with status 0"
