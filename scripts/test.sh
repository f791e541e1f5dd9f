#!/usr/bin/env bash
# Installs what is missing, builds, starts the test servers, runs every test, stops the servers.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${KVARTA_BUILD_DIR:-$top/build}
bash "$top/scripts/install-deps.sh"
bash "$top/scripts/build.sh"

# The tests get their own home folders, so keys, demo files and settings of the user stay untouched.
scratch=$(mktemp -d /tmp/kvarta-tests.XXXXXX)
export XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data XDG_CACHE_HOME=$scratch/cache
export KVARTA_SERVER_DIR=$scratch/servers
cleanup() { bash "$top/scripts/test-servers.sh" stop || true; rm -rf "$scratch"; }
trap cleanup EXIT
eval "$(bash "$top/scripts/test-servers.sh" start)"
export KVARTA_REQUIRE_SERVERS=1

ctest --test-dir "$build" --output-on-failure --timeout 900
