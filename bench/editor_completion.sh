#!/usr/bin/env bash
# Completion in the command area on a database of TABLES tables with COLS columns each: the time
# to read the catalogue after connecting, and the time the editor needs to find the candidates at
# each keystroke while a statement is typed into a 5 000-line script (kvarta_completionbench).
#   bench/editor_completion.sh [tables]   (COLS: 12; RUNS: 5; COMPLETIONBENCH: build/bench/kvarta_completionbench)
set -euo pipefail
TABLES=${1:-2000}
COLS=${COLS:-12}
RUNS=${RUNS:-5}
BENCH=${COMPLETIONBENCH:-build/bench/kvarta_completionbench}
BENCH=$(cd "$(dirname "$BENCH")" && pwd)/$(basename "$BENCH")
WORK=$(mktemp -d /tmp/kvarta-completion.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
DB=$WORK/bench.fdb
{
    echo "CREATE DATABASE '$DB' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;"
    echo "SET AUTODDL OFF;"
    for t in $(seq -w 1 "$TABLES"); do
        cols=""
        for c in $(seq -w 1 "$COLS"); do cols="$cols${cols:+, }C$(printf %02d "$((10#$c))") VARCHAR(20)"; done
        echo "CREATE TABLE TABLE_$t ($cols);"
    done
    echo "COMMIT;"
} > "$WORK/create.sql"
isql-fb -q -i "$WORK/create.sql" > /dev/null
/usr/bin/time -f "peak memory: %M KB" "$BENCH" "$DB" "$RUNS"
