#!/usr/bin/env bash
# Builds the program and makes its Debian package with CPack; prints the package's path.
# The package goes to $KVARTA_PACKAGE_DIR (default: the build folder). Nothing is installed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${KVARTA_BUILD_DIR:-$top/build}
# KVARTA_PACKAGE_NO_BUILD=1: the program is built already (the package test).
[ "${KVARTA_PACKAGE_NO_BUILD:-0}" = 1 ] || bash "$top/scripts/build.sh" kvarta >&2
out=${KVARTA_PACKAGE_DIR:-$build}
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >&2
ls -t "$out"/kvarta_*.deb | head -n 1
