#!/usr/bin/env bash
# Configures and builds Kvarta into build/ (or $KVARTA_BUILD_DIR): the targets named, or all of
# them (the program, the tests and the benchmarks) when none is named.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${KVARTA_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
