#!/usr/bin/env bash
# Installs what is missing, builds the program (only it: the tests are built by scripts/test.sh),
# and starts Kvarta on its embedded demo database.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
bash "$top/scripts/build.sh" kvarta
exec "${KVARTA_BUILD_DIR:-$top/build}/src/app/kvarta" --demo "$@"
