#!/usr/bin/env bash
# Installs every Debian package Velmira builds, tests and runs with.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang clang-format
  # luabind is built from the distribution's source package (scripts/build-luabind.sh)
  dpkg-dev patch xz-utils
  libclang-rt-14-dev libfuzzer-14-dev
  # libraries
  libsdl2-dev liblua5.1-0-dev lua5.1 lua-socket libboost-dev
  zlib1g-dev libpng-dev libjpeg62-turbo-dev
  libogg-dev libvorbis-dev libtheora-dev
  libfreetype-dev libfontconfig-dev libuchardet-dev libcurl4-openssl-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libgl-dev libegl-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0 libpixman-1-dev
  # tests and figures
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
  # Japanese fonts for text layout
  fonts-ipafont-gothic fonts-ipafont-mincho
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -ne 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
  fi
  echo "setup: installing ${#missing[@]} package(s): ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# luabind for Lua 5.1, built once into build/luabind/ (quick when it is there).
bash "$(dirname "$0")/build-luabind.sh"
