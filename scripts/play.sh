#!/usr/bin/env bash
# Builds the player and plays the demo course in a window.
# Extra arguments go to courseplay (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target courseplay
exec ./build/app/courseplay "$@"
