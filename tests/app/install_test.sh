#!/usr/bin/env bash
# Installs the player to a temporary prefix and plays it off screen from
# another folder: it must find its scene, demo course and fonts beside itself.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
elsewhere=$(mktemp -d)
trap 'rm -rf "$prefix" "$elsewhere"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
for f in bin/courseplay share/courseplay/scene.yaml share/courseplay/demo/course.yaml \
  share/courseplay/fonts/DejaVuSans.ttf share/courseplay/scripts/tour.txt; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
cd "$elsewhere"
# The help names the installed defaults.
"$prefix/bin/courseplay" --help | grep -qF "$prefix/share/courseplay/scene.yaml" ||
  { echo "--help does not name the installed scene"; exit 1; }
"$prefix/bin/courseplay" --offscreen --screenshot shot.png --data-dir "$elsewhere/data"
[ -s shot.png ] || { echo "no screenshot"; exit 1; }
# And a script of the installed content plays (its data folder is a temporary one).
"$prefix/bin/courseplay" --offscreen --script "$prefix/share/courseplay/scripts/demo.txt" >/dev/null
echo "installed player: ok"
