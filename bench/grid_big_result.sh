#!/usr/bin/env bash
# A SELECT of ROWS rows x 6 columns opened in the result grid offscreen (kvarta_gridbench):
# the time to the first screen, to the last row (">|"), to the middle by the scroll bar, to the
# first screen sorted by a text column without an index, on to row 2000 and to the end of that
# order, and the peak memory of the process. The database is made by big_table.sh.
#   bench/grid_big_result.sh [rows]     (GRIDBENCH: default build/bench/kvarta_gridbench)
set -euo pipefail
ROWS=${1:-1000000}
GRIDBENCH=${GRIDBENCH:-build/bench/kvarta_gridbench}
GRIDBENCH=$(cd "$(dirname "$GRIDBENCH")" && pwd)/$(basename "$GRIDBENCH")
WORK=$(mktemp -d /tmp/kvarta-grid.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
DB=$WORK/bench.fdb

"$(dirname "$0")/big_table.sh" "$DB" "$ROWS"

QT_QPA_PLATFORM=offscreen "$GRIDBENCH" "$DB" "SELECT ID, NAME, AMOUNT, D, X, NOTE FROM B" 1
