#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kvarta on its embedded demo database.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
bash "$top/scripts/build.sh"
exec "${KVARTA_BUILD_DIR:-$top/build}/src/app/kvarta" --demo "$@"
