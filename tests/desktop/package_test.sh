#!/usr/bin/env bash
# `cpack -G DEB` builds a package with the installed layout under /usr, a
# stripped and hardened program, library dependencies read from the program,
# the web sandbox's tools as dependencies and a CJK font recommended; one
# package per backend (the toolkit and engine it depends on), each in place
# of the other.
set -euo pipefail
build=$1
platform=$2
case "$platform" in
  gtk3) package=lomir other=lomir-gtk4 libraries="libgtk-3-0 libwebkit2gtk-4.1-0" ;;
  gtk4) package=lomir-gtk4 other=lomir libraries="libgtk-4-1 libwebkitgtk-6.0-4" ;;
  *) echo "no package for the backend $platform"; exit 1 ;;
esac
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack -G DEB -B "$out" --config "$build/CPackConfig.cmake" > "$out/cpack.log" || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/"${package}"_*.deb)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$package" ] || fail "package name $(field Package)"
[ "$(field Version)" = 0.1.0 ] || fail "version $(field Version)"
[ "$(basename "$deb")" = "${package}_0.1.0_$(dpkg --print-architecture).deb" ] || fail "file name $(basename "$deb")"
for lib in $libraries libc6 libstdc++6 bubblewrap xdg-dbus-proxy; do
  field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qxF "$lib" || fail "Depends lacks $lib: $(field Depends)"
done
for relation in Conflicts Replaces; do
  [ "$(field "$relation")" = "$other" ] || fail "$relation is '$(field "$relation")', not $other"
done
field Recommends | grep -q fonts-noto-cjk || fail "Recommends lacks a CJK font: $(field Recommends)"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/lomir ./usr/share/applications/example.maker.lomir.desktop \
            ./usr/share/metainfo/example.maker.lomir.metainfo.xml \
            ./usr/share/icons/hicolor/256x256/apps/example.maker.lomir.png \
            ./usr/share/lomir/icons/32x32.png ./usr/share/doc/lomir/copyright ./usr/share/man/man1/lomir.1.gz; do
  grep -qxF "$file" <<< "$contents" || fail "the package lacks $file"
done
outside=$(grep -v '^\./usr/' <<< "$contents" | grep -vxF './' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"

dpkg-deb -x "$deb" "$out/root"
if readelf -S "$out/root/usr/bin/lomir" | grep -q '\.debug_info'; then fail "usr/bin/lomir is not stripped"; fi
[ "$(stat -c %a "$out/root/usr/bin/lomir")" = 755 ] || fail "usr/bin/lomir mode $(stat -c %a "$out/root/usr/bin/lomir")"

# lintian's hardening checks: PIE, full RELRO with immediate binding,
# fortified libc calls (each tag is one that is missing).
hardening_tags=hardening-no-pie,hardening-no-relro,hardening-no-bindnow,hardening-no-fortify-functions
hardening=$(lintian --display-info --tags "$hardening_tags" "$deb" 2> "$out/lintian.log") ||
  fail "lintian did not run: $(cat "$out/lintian.log")"
[ -z "$hardening" ] || fail "lintian finds the program unhardened: $hardening"

[ "$failures" -eq 0 ] && echo "package $(basename "$deb") is in order"
exit "$failures"
