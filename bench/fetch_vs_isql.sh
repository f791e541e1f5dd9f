#!/usr/bin/env bash
# Reads ROWS rows x 6 columns (with NUMERIC(15,2)) to the end through our data layer
# (kvarta_fetchbench, each value turned into its shown text) against isql-fb printing the same
# rows to /dev/null, on one embedded Firebird database. Prints the median of RUNS runs each, the
# ratio and our peak memory.
#   bench/fetch_vs_isql.sh [rows]     (FETCHBENCH: default build/bench/kvarta_fetchbench; RUNS: 3)
set -euo pipefail
ROWS=${1:-1000000}
RUNS=${RUNS:-3}
FETCHBENCH=${FETCHBENCH:-build/bench/kvarta_fetchbench}
FETCHBENCH=$(cd "$(dirname "$FETCHBENCH")" && pwd)/$(basename "$FETCHBENCH")
WORK=$(mktemp -d /tmp/kvarta-fetch.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
DB=$WORK/bench.fdb
SQL="SELECT ID, NAME, AMOUNT, D, X, NOTE FROM B"

"$(dirname "$0")/big_table.sh" "$DB" "$ROWS"

now() { date +%s.%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
: > "$WORK/k"; : > "$WORK/i"
for _ in $(seq "$RUNS"); do
    t0=$(now)
    /usr/bin/time -f %M -o "$WORK/mem" "$FETCHBENCH" "$DB" "$SQL" > "$WORK/out"
    t1=$(now)
    grep -q "^$ROWS rows" "$WORK/out" || { echo "kvarta_fetchbench: $(cat "$WORK/out")" >&2; exit 1; }
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }' >> "$WORK/k"
    t0=$(now)
    echo "$SQL;" | isql-fb -q -user SYSDBA -ch UTF8 "$DB" > /dev/null
    t1=$(now)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }' >> "$WORK/i"
done
k=$(median < "$WORK/k"); i=$(median < "$WORK/i")
echo "rows: $ROWS x 6 columns; runs: $RUNS"
echo "kvarta data layer: ${k} s (median), peak memory $(( $(cat "$WORK/mem") / 1024 )) MB"
echo "isql-fb to /dev/null: ${i} s (median)"
awk -v k="$k" -v i="$i" 'BEGIN { printf "ratio kvarta/isql-fb: %.2f\n", k / i }'
