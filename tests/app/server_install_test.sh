#!/usr/bin/env bash
# Installs to a temporary prefix and checks the server's part of the tree: the
# courseserver binary runs from there, and its systemd unit names it, carries
# the hardening and stop settings, and (where systemd-analyze exists) verifies.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
unit="$prefix/lib/systemd/system/courseserver.service"
[ -x "$prefix/bin/courseserver" ] || { echo "not installed: bin/courseserver"; exit 1; }
[ -f "$unit" ] || { echo "not installed: lib/systemd/system/courseserver.service"; exit 1; }
"$prefix/bin/courseserver" --help | grep -q "courseserver backup FILE" ||
  { echo "the installed courseserver does not answer --help"; exit 1; }

# The unit starts the installed binary, not the build tree's.
grep -qE "^ExecStart=$prefix/bin/courseserver( |$)" "$unit" ||
  { echo "ExecStart does not name $prefix/bin/courseserver"; exit 1; }
for setting in DynamicUser=yes NoNewPrivileges=yes ProtectSystem=strict \
  StateDirectory=courseserver KillSignal=SIGTERM; do
  grep -qx "$setting" "$unit" || { echo "the unit lacks $setting"; exit 1; }
done
# The stop timeout must leave the drain (10 s by default) time to finish.
stop=$(sed -n 's/^TimeoutStopSec=\([0-9]*\)$/\1/p' "$unit")
[ -n "$stop" ] && [ "$stop" -gt 10 ] || { echo "TimeoutStopSec '$stop' is not above the drain"; exit 1; }
# The database lives in the state folder the unit asks for.
grep -q -- "--database /var/lib/courseserver/" "$unit" ||
  { echo "the database is not in the state folder"; exit 1; }

if command -v systemd-analyze >/dev/null; then
  # Verifying resolves the unit's dependencies offline; the output names any fault.
  if ! out=$(systemd-analyze verify "$unit" 2>&1); then
    echo "systemd-analyze verify refused the unit:"; echo "$out"; exit 1
  fi
  if grep -i "courseserver.service" <<<"$out"; then
    echo "systemd-analyze verify complains about the unit"; exit 1
  fi
else
  echo "systemd-analyze is not installed: the unit is not verified"
fi
echo "installed server: ok"
