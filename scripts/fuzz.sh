#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ (build-fuzz/) and runs each one
# briefly from its seeds (fuzz/corpus/TARGET) with its dictionary when there
# is one (fuzz/WORD.dict, WORD being the target's first word: scene, course,
# server). The new inputs go to a temporary folder, so fuzz/corpus/ keeps only
# the chosen seeds. A crash stops the run with the target's report; the input
# is kept as build-fuzz/crash-TARGET-*.
#
#   bash scripts/fuzz.sh                     every target, CP_FUZZ_SECONDS each (default 20)
#   bash scripts/fuzz.sh server_form_fuzz    only those named
#
# Without clang++ it says so and does nothing (the normal build does not need it).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${CP_FUZZ_SECONDS:-20}
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed; the fuzz targets are not built"
  exit 0
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DCP_BUILD_FUZZERS=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=0
        -artifact_prefix="$PWD/build-fuzz/crash-$t-")
  dict="fuzz/${t%%_*}.dict"
  [ -f "$dict" ] && args+=(-dict="$dict")
  seeds=()
  [ -d "fuzz/corpus/$t" ] && seeds=("fuzz/corpus/$t")
  echo "fuzz: $t for ${seconds} s"
  if ! build-fuzz/fuzz/"$t" "${args[@]}" "$work/$t" "${seeds[@]}" >"$work/$t.log" 2>&1; then
    tail -n 60 "$work/$t.log"
    echo "fuzz: $t failed (the input is in build-fuzz/crash-$t-*)"
    exit 1
  fi
  grep -E '^Done [0-9]+ runs' "$work/$t.log" | sed "s/^/fuzz: $t: /" || true
done
