#!/usr/bin/env bash
# Builds everything and runs every test. Installs missing Debian packages first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest_args=(--test-dir build --output-on-failure -j "$jobs" --timeout 300)
# The login keeps the learner's password in the desktop's credential store:
# the tests run in a private D-Bus session with an unlocked keyring of their
# own, so that the real store is exercised. Where the session tools are
# missing they run without one (the password is then not kept, and the tests
# check that instead).
if command -v dbus-run-session >/dev/null && command -v dbus-daemon >/dev/null &&
  command -v gnome-keyring-daemon >/dev/null; then
  exec dbus-run-session -- sh -c \
    'printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null || true; exec ctest "$@"' \
    sh "${ctest_args[@]}"
fi
echo "test: no D-Bus session tools; the credential-store tests run without a keyring"
ctest "${ctest_args[@]}"
