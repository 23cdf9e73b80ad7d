#!/usr/bin/env bash
# `cmake --install` into a scratch prefix puts every file a desktop expects in
# its standard place, and both desktop validators accept the metadata.
set -euo pipefail
build=$1
id=example.maker.lomir
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --strip > /dev/null
cd "$prefix"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# file | pixel size of a PNG ("" for other files)
expected=(
  "bin/lomir|"
  "share/applications/$id.desktop|"
  "share/metainfo/$id.metainfo.xml|"
  "share/icons/hicolor/32x32/apps/$id.png|32x32"
  "share/icons/hicolor/128x128/apps/$id.png|128x128"
  "share/icons/hicolor/256x256/apps/$id.png|256x256"
  "share/lomir/icons/32x32.png|32x32"
  "share/lomir/icons/128x128.png|128x128"
  "share/lomir/icons/128x128@2x.png|256x256"
  "share/lomir/icons/icon.icns|"
  "share/lomir/icons/icon.ico|"
  "share/doc/lomir/copyright|"
  "share/doc/lomir/changelog.gz|"
  "share/man/man1/lomir.1.gz|"
)
png_size() {  # width x height from the IHDR chunk
  local b
  read -r -a b <<< "$(od -An -tu1 -j16 -N8 "$1")"
  echo "$(( (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3] ))x$(( (b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7] ))"
}
for entry in "${expected[@]}"; do
  file=${entry%%|*}
  size=${entry#*|}
  if [ ! -f "$file" ]; then fail "missing $file"; continue; fi
  if [ -n "$size" ] && [ "$(png_size "$file")" != "$size" ]; then fail "$file is $(png_size "$file"), not $size"; fi
done
[ -x bin/lomir ] || fail "bin/lomir is not executable"
unexpected=$(find . -type f | sed 's|^\./||' | while read -r f; do
  printf '%s\n' "${expected[@]}" | cut -d'|' -f1 | grep -qxF "$f" || echo "$f"; done)
[ -z "$unexpected" ] || fail "unexpected files: $unexpected"
gzip -t share/doc/lomir/changelog.gz share/man/man1/lomir.1.gz || fail "a compressed document is damaged"

# The launcher entry starts the installed program and names its icon and window class.
entry=share/applications/$id.desktop
for line in "Name=罗米尔工作站 · LOMIR" "Exec=lomir" "Icon=$id" "StartupWMClass=$id" "Type=Application"; do
  grep -qxF "$line" "$entry" || fail "$entry lacks '$line'"
done
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo does not launch $id.desktop"

desktop-file-validate "$entry" || fail "desktop-file-validate refused $entry"
appstreamcli validate --no-net "share/metainfo/$id.metainfo.xml" || fail "appstreamcli refused the metainfo"

[ "$failures" -eq 0 ] && echo "installed files and metadata are in order"
exit "$failures"
