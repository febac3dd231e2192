#!/usr/bin/env bash
# Installs the Debian 12 packages that busgame needs to build, run and test.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail
packages=(
  cmake g++ make pkg-config git python3
  libsqlite3-dev nlohmann-json3-dev libglm-dev
  libbullet-dev librecast-dev
  libsdl2-dev libsdl2-mixer-dev libimgui-dev libstb-dev fonts-dejavu-core
  libgl-dev libopengl-dev libgl1-mesa-dri libegl1
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libcli11-dev libtinygltf-dev
  libtomlplusplus-dev
  desktop-file-utils appstream help2man imagemagick dpkg-dev file valgrind
  xvfb xauth xdotool x11-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
