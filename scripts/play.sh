#!/usr/bin/env bash
# Builds the player and plays the demo course in a window.
# Extra arguments go to courseplay (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >&2
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The build speaks on standard error, so the player's own output stays clean.
cmake --build build -j "$(nproc)" --target courseplay >&2
exec ./build/app/courseplay "$@"
