#!/usr/bin/env bash
# Installs the Debian packages that the build, the player and the tests need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev
  libfribidi-dev libfreetype-dev rapidjson-dev libyaml-cpp-dev
  libsqlite3-dev libcurl4-openssl-dev libcpp-httplib-dev libsecret-1-dev
  libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core dbus-daemon
  libsodium-dev libpq-dev gnome-keyring libsecret-tools chromium
  libharfbuzz-dev libjemalloc-dev xvfb python3-yaml python3-jsonschema
  libespeak-ng-dev espeak-ng-data
  clang libclang-rt-14-dev libxlsxwriter-dev unzip
  haproxy
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The xAPI validator of the tests runs on Debian's nodejs and is installed with its npm,
# unless a node and an npm are there already (a nodejs that brings its own npm).
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  for p in nodejs npm; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
fi
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
