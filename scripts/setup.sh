#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need
# (Node.js, which runs the injected page scripts in the unit tier; packaging
# tools and lintian for the install and package tests; the web content
# sandbox's bubblewrap and xdg-dbus-proxy; openssl for a test certificate;
# weston for the Wayland pass; a session bus and the accessibility bus
# for the accessibility check; a font with CJK coverage, without which the
# menu title shows as empty boxes).
# Idempotent: apt-get update runs only when something is missing.
# Usage: scripts/setup.sh [extra package ...]
set -euo pipefail
packages=(
  "$@"
  cmake ninja-build g++ pkg-config clang-format
  libboost1.81-dev libboost-json1.81-dev libboost-url1.81-dev
  libfmt-dev libspdlog-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libgtk-4-dev libwebkitgtk-6.0-dev libx11-dev
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  libsoup-3.0-dev libwayland-dev xvfb xauth xdotool openbox x11-utils imagemagick weston
  dpkg-dev file desktop-file-utils appstream lintian nodejs openssl
  bubblewrap xdg-dbus-proxy
  dbus-daemon at-spi2-core libatspi2.0-dev
  fonts-wqy-microhei
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
