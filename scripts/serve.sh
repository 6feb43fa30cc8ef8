#!/usr/bin/env bash
# Builds courseserver and serves the demo course on 127.0.0.1:8080, where the
# player's default server addresses point: content, account and training
# roles and the results page (/results), SQLite in the data folder.
#
# At the first start it registers the demo application, a demo learner and a
# results-page admin. Their secrets come from the environment, or are made up
# once and printed:
#   CP_CONTENT_SECRET   the secret the demo's panels send (default: the secrets this
#                       build compiled into the player, CP_..._SECRET in its CMake cache)
#   CP_DEMO_EMAIL, CP_DEMO_PASSWORD   the demo learner's login
#   CP_ADMIN_PASSWORD   the password of the results-page admin "admin"
# Extra arguments go to courseserver (try --help); COURSESERVER_DATA moves the data folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target courseserver
server=./build/server/courseserver
data=${COURSESERVER_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/courseserver}
mkdir -p "$data"
db="$data/courseserver.db"
if [ ! -e "$db" ]; then
  app_name=course_play_demo   # the product name as the player sends it
  app_id=${CP_DEMO_APP_ID:-1}
  if [ -n "${CP_CONTENT_SECRET+set}" ]; then
    secrets=$CP_CONTENT_SECRET
  else
    secrets=$(sed -n 's/^CP_[A-Z_]*SECRET:[A-Z]*=//p' build/CMakeCache.txt)
  fi
  email=${CP_DEMO_EMAIL:-demo@example.org}
  learner_pw=${CP_DEMO_PASSWORD:-$(head -c 9 /dev/urandom | base64)}
  admin_pw=${CP_ADMIN_PASSWORD:-$(head -c 12 /dev/urandom | base64)}
  printf '%s\n' "$secrets" | "$server" apps add --name "$app_name" --id "$app_id" --database "$db"
  printf '%s\n' "$learner_pw" | "$server" users add --email "$email" --app "$app_name" --database "$db"
  printf '%s\n' "$admin_pw" | "$server" admins add --name admin --database "$db"
  [ -n "${CP_DEMO_PASSWORD:-}" ] || echo "serve: demo learner $email, password: $learner_pw"
  [ -n "${CP_ADMIN_PASSWORD:-}" ] || echo "serve: results page admin, password: $admin_pw"
fi
exec "$server" --database "$db" --listen 127.0.0.1:8080 "$@"
