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

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer, against the same servers.
# Leak checking is off: the Firebird client library does not free what it allocates for the
# process (its iconv converters, libtommath numbers of its authentication), so every test that
# opens a database reports leaks that are not ours (tst_firebirdclient: 66 KB in 9 blocks, all
# allocated inside libfbclient).
asan=${KVARTA_ASAN_BUILD_DIR:-$top/build-asan}
cmake -S "$top" -B "$asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVARTA_SANITIZE=ON >/dev/null
cmake --build "$asan" -j"$(nproc)"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$top/scripts/sanitizers/ubsan.supp \
    ctest --test-dir "$asan" --output-on-failure --timeout 1800
