#!/usr/bin/env bash
# Checks from the sources that dependencies only point downwards:
#  - a file under src/platform/ or src/loader/ includes no header of the game
#    (src/flow/, src/quiz/, ... any subsystem folder) and none of the player (app/);
#  - no file outside the player (app/, and its own tests in tests/app/) includes SDL;
#    the one exception is the cold-start benchmark's baseline, bench/bare_window.cpp,
#    which is by definition a bare SDL program.
# The build enforces the first rule too (each library exports only its own
# folders); this check also catches relative spellings ("../flow/x.h").
#
# Usage: bash scripts/check_layers.sh [ROOT]   (ROOT: the repository by default)
# Prints "file:line: what is wrong" for each bad include and exits 1; exits 0
# when the tree is clean.
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

subsystems="flow progress screens rewards quiz answers dialog puzzle survey account scene3d language tutorial xapi"
# The player's own headers, reached through its include folder without a prefix.
player_headers="registration.h"

is_game_header() {
  local path=$1 first
  # "../flow/x.h" and "./flow/x.h" name the same folder as "flow/x.h".
  while [[ $path == ./* || $path == ../* ]]; do path=${path#*/}; done
  first=${path%%/*}
  [[ $path == */* && " $subsystems app " == *" $first "* ]] && return 0
  [[ " $player_headers " == *" $path "* ]]
}

is_sdl_header() {
  [[ $1 =~ (^|/)SDL[^/]*$ ]]
}

# Every include line of the C++ files under the given folders: "file:line:path".
includes() {
  local dirs=()
  for d in "$@"; do [[ -d $d ]] && dirs+=("$d"); done
  [[ ${#dirs[@]} -eq 0 ]] && return 0
  find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \
    -o -name '*.inc' \) -print0 |
    xargs -0 -r grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]+[">]' |
    sed -E 's/^([^:]+):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]+)[">].*/\1:\2:\3/'
}

bad=0
while IFS=: read -r file line path; do
  if is_game_header "$path"; then
    echo "$file:$line: includes $path, a header of a higher layer (platform and loader use the platform only)"
    bad=1
  fi
done < <(includes src/platform src/loader)

while IFS=: read -r file line path; do
  [[ $file == tests/app/* || $file == bench/bare_window.cpp ]] && continue
  if is_sdl_header "$path"; then
    echo "$file:$line: includes $path; only the player (app/) uses SDL"
    bad=1
  fi
done < <(includes src tests bench fuzz server)

if [[ $bad -ne 0 ]]; then
  echo "layers: bad includes found" >&2
  exit 1
fi
echo "layers: ok"
