#!/usr/bin/env bash
# The same script of STATEMENTS single-row INSERTs and a final SELECT run by `kvarta run` (no
# window) and by the main window's "&Exec" offscreen (kvarta_windowrunbench), each on a fresh copy
# of one embedded Firebird database. Prints the median of RUNS runs each.
#   bench/window_run.sh [statements]   (RUNS: 3; KVARTA: build/src/app/kvarta; WINDOWRUNBENCH: build/bench/kvarta_windowrunbench)
set -euo pipefail
N=${1:-20000}
RUNS=${RUNS:-3}
KVARTA=$(realpath "${KVARTA:-build/src/app/kvarta}")
BENCH=$(realpath "${WINDOWRUNBENCH:-build/bench/kvarta_windowrunbench}")
WORK=$(mktemp -d /tmp/kvarta-winrun.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
isql-fb -q >/dev/null <<SQL
CREATE DATABASE '$WORK/template.fdb' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;
CREATE TABLE B (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40));
COMMIT;
SQL
for i in $(seq 1 "$N"); do echo "INSERT INTO B VALUES ($i, 'name $i');"; done > "$WORK/script.sql"
echo "SELECT COUNT(*) FROM B;" >> "$WORK/script.sql"
now() { date +%s.%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
: > "$WORK/cli"; : > "$WORK/win"
export XDG_CONFIG_HOME=$WORK/cfg XDG_DATA_HOME=$WORK/data XDG_CACHE_HOME=$WORK/cache
for _ in $(seq "$RUNS"); do
    cp "$WORK/template.fdb" "$WORK/db.fdb"
    t0=$(now); "$KVARTA" run --database "$WORK/db.fdb" "$WORK/script.sql" > "$WORK/out" 2>&1 || { cat "$WORK/out" >&2; exit 1; }; t1=$(now)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }' >> "$WORK/cli"
    cp "$WORK/template.fdb" "$WORK/db.fdb"
    "$BENCH" "$WORK/db.fdb" "$WORK/script.sql" 2>/dev/null | tee -a "$WORK/winout" | awk '{ print $3 }' >> "$WORK/win"
    [ "$(isql-fb -q "$WORK/db.fdb" <<< 'SELECT COUNT(*) FROM B;' | awk 'NF==1 && $1 ~ /^[0-9]+$/ { print $1 }')" = "$N" ] || { echo "window run did not store $N rows" >&2; exit 1; }
done
echo "statements: $N + 1"
echo "kvarta run (no window): $(median < "$WORK/cli") s (median of $RUNS)"
echo "window \"&Exec\":         $(median < "$WORK/win") s (median of $RUNS; $(tail -1 "$WORK/winout" | cut -d, -f2-))"
