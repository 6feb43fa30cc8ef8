#!/usr/bin/env bash
# Shows that scripts/check_layers.sh passes on the tree and fails on each kind
# of bad include, planted in a temporary copy of the sources (never in the tree).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
check="$repo/scripts/check_layers.sh"
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT

fail() {
  echo "check_layers_test: $*" >&2
  exit 1
}

# The tree as it is.
bash "$check" "$repo" >/dev/null || fail "the tree itself does not pass"

# Each case: the file to plant in, the include line, and the message expected.
cases=(
  'src/platform/planted.cpp|#include "flow/game_manager.h"|src/platform/planted.cpp:2: includes flow/game_manager.h'
  'src/platform/ui/planted.h|#include "../../quiz/quiz_panels.h"|src/platform/ui/planted.h:2: includes ../../quiz/quiz_panels.h'
  'src/loader/planted.cpp|  #  include <progress/save_game_progress.h>|src/loader/planted.cpp:2: includes progress/save_game_progress.h'
  'src/loader/planted.h|#include "registration.h"|src/loader/planted.h:2: includes registration.h'
  'src/flow/planted.cpp|#include <SDL.h>|src/flow/planted.cpp:2: includes SDL.h; only the player'
  'tests/platform/planted.cpp|#include <SDL2/SDL_image.h>|tests/platform/planted.cpp:2: includes SDL2/SDL_image.h; only the player'
  'server/planted.cpp|#include "SDL_ttf.h"|server/planted.cpp:2: includes SDL_ttf.h; only the player'
)
for c in "${cases[@]}"; do
  IFS='|' read -r file include expected <<<"$c"
  rm -rf "$copy/tree"
  mkdir -p "$copy/tree"
  for d in src tests bench fuzz server app; do
    [[ -d $repo/$d ]] && cp -r "$repo/$d" "$copy/tree/$d"
  done
  mkdir -p "$(dirname "$copy/tree/$file")"
  printf '// planted by the layer check test\n%s\n' "$include" >"$copy/tree/$file"
  if out=$(bash "$check" "$copy/tree" 2>&1); then
    fail "a planted '$include' in $file passed the check"
  fi
  [[ $out == *"$expected"* ]] || fail "for '$include' in $file, expected '$expected', got: $out"
done

# What stays allowed: the player's own tests use SDL, comments mention headers.
rm -rf "$copy/tree"
mkdir -p "$copy/tree"
cp -r "$repo/src" "$repo/tests" "$copy/tree/"
printf '#include <SDL.h>\n' >"$copy/tree/tests/app/planted.cpp"
printf '// #include "flow/game_manager.h" is not allowed here\n#include "platform/engine.h"\n' \
  >"$copy/tree/src/platform/planted.cpp"
bash "$check" "$copy/tree" >/dev/null || fail "allowed includes were refused"
echo "check_layers_test: ok (${#cases[@]} planted includes caught)"
