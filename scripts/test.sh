#!/usr/bin/env bash
# Builds everything and runs every test. Installs missing Debian packages first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"

# --- PostgreSQL for the server's tests ---------------------------------------
# A throwaway cluster in a temporary folder, run by an unprivileged user (the
# caller, or "nobody" when run as root) and reached only through a Unix socket
# in that folder; stopped and removed on exit. When PostgreSQL cannot be
# installed or started, the tests that need it are told why
# (CP_TEST_PG_UNAVAILABLE) and skip themselves.
pg_dir=""
pg_bin=""
pg_user=""
pg_run() { if [ -n "$pg_user" ]; then runuser -u "$pg_user" -- "$@"; else "$@"; fi; }
pg_stop() {
  if [ -n "$pg_dir" ]; then
    pg_run "$pg_bin/pg_ctl" -D "$pg_dir/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$pg_dir"
  fi
}
pg_start() {
  pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
  if [ -z "$pg_bin" ]; then
    local sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo -n); fi
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
      --no-install-recommends postgresql >/dev/null 2>&1 || true
    pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
  fi
  if [ -z "$pg_bin" ]; then
    export CP_TEST_PG_UNAVAILABLE="the postgresql package could not be installed"
    return
  fi
  # PostgreSQL refuses to run as root: as root, the cluster runs as the system's
  # unprivileged "nobody", so that no user is made for it (and none is left behind).
  if [ "$(id -u)" -eq 0 ]; then
    if ! id -u nobody >/dev/null 2>&1; then
      export CP_TEST_PG_UNAVAILABLE="run as root, and the system has no unprivileged user 'nobody'"
      return
    fi
    pg_user=nobody
  fi
  pg_dir=$(mktemp -d)
  [ -z "$pg_user" ] || chown "$pg_user" "$pg_dir"
  local port=$((40000 + RANDOM % 20000))
  if pg_run "$pg_bin/initdb" -D "$pg_dir/data" -A trust -U postgres >"$pg_dir/initdb.log" 2>&1 &&
    pg_run "$pg_bin/pg_ctl" -D "$pg_dir/data" -o "-k $pg_dir -p $port -c listen_addresses='' -c max_connections=300" \
      -l "$pg_dir/log" -w start >/dev/null; then
    export CP_TEST_PG_HOST="$pg_dir" CP_TEST_PG_PORT="$port"
    echo "test: PostgreSQL cluster in $pg_dir, port $port"
  else
    export CP_TEST_PG_UNAVAILABLE="the throwaway cluster did not start (see its log above)"
    cat "$pg_dir/initdb.log" "$pg_dir/log" 2>/dev/null | tail -n 20 || true
  fi
}
trap pg_stop EXIT
pg_start
# -----------------------------------------------------------------------------

# A virtual display for the tests that need a real window (fullscreen);
# without one they say they are skipped.
xvfb_pid=""
if command -v Xvfb >/dev/null 2>&1; then
  display=57
  while [ -e "/tmp/.X${display}-lock" ]; do display=$((display + 1)); done
  Xvfb ":${display}" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display}" ] && break; sleep 0.1; done
  export DISPLAY=":${display}"
fi
trap 'pg_stop; [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true' EXIT

# --- the xAPI statement validator ------------------------------------------
# An independent validator from the npm registry, run with Debian's nodejs,
# checks the player's learning records. It is installed once into a cache
# folder of the build (not the repository), at the version the tests were
# written against; later runs use it without the network. When it cannot be
# installed, the tests that need it say why and skip.
xapi_validator_version=4.0.0
xapi_validator_dir="$PWD/build/npm-cache/xapi-validation-$xapi_validator_version"
if [ -f "$xapi_validator_dir/node_modules/@learninglocker/xapi-validation/package.json" ]; then
  export CP_TEST_XAPI_VALIDATOR="$xapi_validator_dir/node_modules"
elif ! command -v npm >/dev/null 2>&1 || ! command -v node >/dev/null 2>&1; then
  export CP_TEST_XAPI_VALIDATOR_UNAVAILABLE="nodejs and npm are not installed"
else
  mkdir -p "$xapi_validator_dir"
  if timeout 180 npm install --prefix "$xapi_validator_dir" --no-audit --no-fund --no-save \
    --loglevel=error "@learninglocker/xapi-validation@$xapi_validator_version" >"$xapi_validator_dir.log" 2>&1; then
    export CP_TEST_XAPI_VALIDATOR="$xapi_validator_dir/node_modules"
  else
    export CP_TEST_XAPI_VALIDATOR_UNAVAILABLE="npm could not install @learninglocker/xapi-validation@$xapi_validator_version (no registry?): $(tail -n 1 "$xapi_validator_dir.log")"
    echo "test: $CP_TEST_XAPI_VALIDATOR_UNAVAILABLE; the xAPI validation is skipped"
  fi
fi
# -----------------------------------------------------------------------------

ctest_args=(--test-dir build --output-on-failure -j "$jobs" --timeout 300)
# The login keeps the learner's password in the desktop's credential store:
# the tests run in a private D-Bus session with an unlocked keyring of their
# own, so that the real store is exercised. Where the session tools are
# missing they run without one (the password is then not kept, and the tests
# check that instead). The session and its keyring see no display: with one,
# the keyring would put a password prompt on the virtual display and wait
# for it forever; the tests get the display back. The keyring's file and
# control socket sit in a temporary folder of this run: a keyring daemon on the
# user's own folders shares its file with every other daemon of the user (a
# test run next to this one), and each then sees the other's items come and
# go, or keep a deleted one.
if command -v dbus-run-session >/dev/null && command -v dbus-daemon >/dev/null &&
  command -v gnome-keyring-daemon >/dev/null; then
  keyring_dir=$(mktemp -d)
  trap 'pg_stop; [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$keyring_dir"' EXIT
  env -u DISPLAY CP_TEST_DISPLAY="${DISPLAY:-}" CP_TEST_KEYRING_DIR="$keyring_dir" dbus-run-session -- sh -c '
    printf test | XDG_DATA_HOME=$CP_TEST_KEYRING_DIR XDG_RUNTIME_DIR=$CP_TEST_KEYRING_DIR \
      gnome-keyring-daemon --unlock --components=secrets >/dev/null || true
    if [ -n "$CP_TEST_DISPLAY" ]; then DISPLAY=$CP_TEST_DISPLAY; export DISPLAY; fi
    exec ctest "$@"' sh "${ctest_args[@]}"
else
  echo "test: no D-Bus session tools; the credential-store tests run without a keyring"
  ctest "${ctest_args[@]}"
fi

# --- Sanitizers (build-asan/) ------------------------------------------------
# A build of its own, so the main build above stays as it is: the platform,
# loader, server and player tests once more under AddressSanitizer (leaks
# included) and UndefinedBehaviorSanitizer, which stops a test at its first
# report. Set CP_SANITIZERS=0 to skip it.
if [ "${CP_SANITIZERS:-1}" != 0 ]; then
  san_flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$san_flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
  cmake --build build-asan -j "$jobs" --target platform_tests loader_tests server_tests app_tests
  # Only these programs are built there: the other programs' placeholders, and
  # the checks of the installed or windowed player, are left out. No display
  # either: a real window's start leaves blocks in the system's X and D-Bus
  # libraries, which are not ours to free (the window tests then skip). A test
  # that fails is run once more: the sanitizers slow the server down enough
  # that a timing bound can miss once; a sanitizer's report comes back.
  env -u DISPLAY UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure -j "$jobs" \
    --timeout 600 --repeat until-pass:2 \
    -E '_NOT_BUILT|InstallTest|IdleFrameAllocatesNothing|^Layer'
fi
# -----------------------------------------------------------------------------

# --- fuzz targets, briefly ---------------------------------------------------
# Built with clang++ and the sanitizers in build-fuzz/, each run from its seeds.
CP_FUZZ_SECONDS=${CP_FUZZ_SECONDS:-10} bash scripts/fuzz.sh
