#!/usr/bin/env bash
# Builds courseserver and serves the demo course on 127.0.0.1:8080, where the
# player's default server addresses point: content, account and training
# roles and the results page (/results), SQLite in the data folder.
#
#   scripts/serve.sh [--instances N] [courseserver flags ...]
#
# --instances N (2 or more) runs N courseservers on 127.0.0.1:8081 ... behind
# HAProxy on 127.0.0.1:8080, all on one PostgreSQL database: the one named by
# COURSESERVER_DATABASE (postgresql://...), or else a PostgreSQL cluster of
# their own in the data folder (postgresql/), made at the first start and
# reached only through a Unix socket in that folder. HAProxy checks each
# instance's /healthz and sends nothing to one that does not answer. Ctrl-C
# stops them all (each answers what it has received first), and the cluster
# if this script started it.
#
# When it makes the database (the SQLite file, or the folder's cluster) it
# registers the demo application, a demo learner and a results-page admin.
# Their secrets come from the environment, or are made up once and printed:
#   CP_CONTENT_SECRET   the secret the demo's panels send (default: the secrets this
#                       build compiled into the player, CP_..._SECRET in its CMake cache)
#   CP_DEMO_EMAIL, CP_DEMO_PASSWORD   the demo learner's login
#   CP_ADMIN_PASSWORD   the password of the results-page admin "admin"
# A database given in COURSESERVER_DATABASE is left as it is: register with
# the admin commands (docs/server.md).
# Extra arguments go to courseserver (try --help); COURSESERVER_DATA moves the data folder,
# COURSESERVER_PORT the port (8080; the instances take the ports above it).
set -euo pipefail
cd "$(dirname "$0")/.."
instances=1
if [ "${1:-}" = "--instances" ]; then
  instances=${2:-}
  shift 2 || true
  case "$instances" in
    '' | *[!0-9]* | 0) echo "serve: --instances expects a number from 1 up" >&2; exit 2 ;;
  esac
fi
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target courseserver
server=./build/server/courseserver
port=${COURSESERVER_PORT:-8080}
data=${COURSESERVER_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/courseserver}
mkdir -p "$data"

# Registers the demo in a database the script has just made.
register_demo() {
  local db=$1
  local app_name=course_play_demo   # the product name as the player sends it
  local app_id=${CP_DEMO_APP_ID:-1} secrets
  if [ -n "${CP_CONTENT_SECRET+set}" ]; then
    secrets=$CP_CONTENT_SECRET
  else
    secrets=$(sed -n 's/^CP_[A-Z_]*SECRET:[A-Z]*=//p' build/CMakeCache.txt)
  fi
  local email=${CP_DEMO_EMAIL:-demo@example.org}
  local learner_pw=${CP_DEMO_PASSWORD:-$(head -c 9 /dev/urandom | base64)}
  local admin_pw=${CP_ADMIN_PASSWORD:-$(head -c 12 /dev/urandom | base64)}
  printf '%s\n' "$secrets" | "$server" apps add --name "$app_name" --id "$app_id" --database "$db"
  printf '%s\n' "$learner_pw" | "$server" users add --email "$email" --app "$app_name" --database "$db"
  printf '%s\n' "$admin_pw" | "$server" admins add --name admin --database "$db"
  # The course's question texts and right answers, for the results page.
  "$server" courses add content/demo/course.yaml --app "$app_name" --database "$db"
  [ -n "${CP_DEMO_PASSWORD:-}" ] || echo "serve: demo learner $email, password: $learner_pw"
  [ -n "${CP_ADMIN_PASSWORD:-}" ] || echo "serve: results page admin, password: $admin_pw"
}

if [ "$instances" -eq 1 ]; then
  db="$data/courseserver.db"
  [ -e "$db" ] || register_demo "$db"
  exec "$server" --database "$db" --listen "127.0.0.1:$port" "$@"
fi

# --- several instances ----------------------------------------------------------
haproxy=$(command -v haproxy || echo /usr/sbin/haproxy)
[ -x "$haproxy" ] || { echo "serve: haproxy is not installed (scripts/setup.sh installs it)" >&2; exit 1; }

pg_started=""
pg_dir="$data/postgresql"
pg_bin=""
pg_user=""
pg_run() { if [ -n "$pg_user" ]; then runuser -u "$pg_user" -- "$@"; else "$@"; fi; }
if [ -n "${COURSESERVER_DATABASE:-}" ]; then
  db=$COURSESERVER_DATABASE
else
  pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
  [ -n "$pg_bin" ] || { echo "serve: PostgreSQL is not installed (apt-get install postgresql)" >&2; exit 1; }
  # PostgreSQL does not run as root: then the cluster belongs to "nobody".
  if [ "$(id -u)" -eq 0 ]; then
    pg_user=nobody
    mkdir -p "$pg_dir"
    chown nobody "$pg_dir"
    if ! runuser -u nobody -- test -w "$pg_dir"; then
      echo "serve: as root the cluster runs as 'nobody', which cannot reach $pg_dir;" \
        "run as an ordinary user, or set COURSESERVER_DATA or COURSESERVER_DATABASE" >&2
      exit 1
    fi
  fi
  # The socket's port number only names the socket file: nothing listens on TCP.
  pg_url="postgresql://courseserver@/courseserver?host=$pg_dir&port=5432"
  fresh=""
  if [ ! -e "$pg_dir/PG_VERSION" ]; then
    echo "serve: making a PostgreSQL cluster in $pg_dir"
    mkdir -p "$pg_dir"
    [ -z "$pg_user" ] || chown "$pg_user" "$pg_dir"
    pg_run "$pg_bin/initdb" -D "$pg_dir" -A trust -U courseserver >"$data/postgresql-initdb.log" ||
      { cat "$data/postgresql-initdb.log" >&2; exit 1; }
    fresh=1
  fi
  if ! pg_run "$pg_bin/pg_ctl" -D "$pg_dir" status >/dev/null 2>&1; then
    touch "$data/postgresql.log"
    [ -z "$pg_user" ] || chown "$pg_user" "$data/postgresql.log"
    pg_run "$pg_bin/pg_ctl" -D "$pg_dir" -o "-k $pg_dir -p 5432 -c listen_addresses=''" \
      -l "$data/postgresql.log" -w start >/dev/null ||
      { tail -n 20 "$data/postgresql.log" >&2; exit 1; }
    pg_started=1
  fi
  if [ -n "$fresh" ]; then
    pg_run "$pg_bin/createdb" -h "$pg_dir" -p 5432 -U courseserver courseserver
    register_demo "$pg_url"
  fi
  db=$pg_url
fi

pids=()
stop_all() {
  trap - EXIT INT TERM
  # SIGTERM: each instance answers what it has received, then exits.
  [ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null || true
  wait || true
  if [ -n "$pg_started" ]; then pg_run "$pg_bin/pg_ctl" -D "$pg_dir" -m fast -w stop >/dev/null || true; fi
}
trap stop_all EXIT
trap 'exit 0' INT TERM

# The instances trust the balancer's X-Forwarded-For, and take all of its
# connections (they all come from its address).
cfg="$data/haproxy.cfg"
cat >"$cfg" <<EOF
global
  maxconn 4096
defaults
  mode http
  timeout connect 2s
  timeout http-request 10s
  timeout http-keep-alive 5s
  timeout client 40s
  timeout server 60s
  option forwardfor
  # A connection an instance refuses is tried once more elsewhere; a request
  # already sent is not (the player's outbox sends it again, with its key).
  retries 2
  option redispatch 1
frontend courseserver
  bind 127.0.0.1:$port
  default_backend instances
backend instances
  balance roundrobin
  option httpchk GET /healthz
  http-check expect status 200
  default-server check inter 1s fall 2 rise 2
EOF
for i in $(seq 1 "$instances"); do
  echo "  server instance$i 127.0.0.1:$((port + i))" >>"$cfg"
  "$server" --database "$db" --listen "127.0.0.1:$((port + i))" --trusted-proxies 127.0.0.1 \
    --max-connections-per-address 4096 "$@" &
  pids+=($!)
done
"$haproxy" -f "$cfg" -db &
balancer=$!
pids+=($balancer)
echo "serve: $instances instances on 127.0.0.1:$((port + 1))-$((port + instances)) behind HAProxy on 127.0.0.1:$port"
# Runs until the balancer stops or Ctrl-C; an instance that dies is routed around.
wait "$balancer"
