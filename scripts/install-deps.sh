#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Kiv needs.
# Idempotent: prints nothing and touches nothing when all packages are present.
set -euo pipefail

packages=(
  cmake ninja-build pkg-config g++ ccache make
  juce-modules-source libasound2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxrender-dev libxcomposite-dev
  libgl-dev libpng-dev libjpeg-dev zlib1g-dev libflac-dev libogg-dev libvorbis-dev libsndfile1-dev
  libcurl4-gnutls-dev libgtk-3-dev libwebkit2gtk-4.0-dev bubblewrap xdg-dbus-proxy
  libpcre2-dev libexpat1-dev libssl-dev libyaml-dev libicu-dev
  libsqlite3-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang-14 libclang-rt-14-dev lld-14
  rapidjson-dev nlohmann-json3-dev
  sox abcmidi sndfile-programs librsvg2-bin adwaita-icon-theme
  xvfb xauth x11-utils x11-apps xdotool imagemagick fonts-dejavu-core fonts-liberation2 fontconfig-config
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
