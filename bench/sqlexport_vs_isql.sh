#!/usr/bin/env bash
# Time "kvarta export" writing ROWS rows as an INSERT script (or as CSV) against isql-fb fetching
# the same rows (printed to a file) from the same embedded Firebird database; prints both times,
# the ratio and our peak memory.
#   bench/sqlexport_vs_isql.sh [rows] [sql|csv]   (KVARTA: the program, default build/src/app/kvarta)
set -euo pipefail
ROWS=${1:-1000000}
EXT=${2:-sql}
case $EXT in sql) KIND="INSERT script"; EXPECTED=$ROWS ;; csv) KIND="CSV"; EXPECTED=$((ROWS + 1)) ;;  # + header
  *) echo "kind must be sql or csv" >&2; exit 2 ;; esac
KVARTA=${KVARTA:-build/src/app/kvarta}
KVARTA=$(cd "$(dirname "$KVARTA")" && pwd)/$(basename "$KVARTA")
WORK=$(mktemp -d /tmp/kvarta-sqlexport.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
DB=$WORK/bench.fdb

isql-fb -q >/dev/null <<SQL
CREATE DATABASE '$DB' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;
CREATE TABLE B (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), AMOUNT NUMERIC(15,2), D DATE, X DOUBLE PRECISION);
SET TERM ^;
EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN
  WHILE (I <= $ROWS) DO BEGIN
    INSERT INTO B VALUES (:I, 'name ' || :I, :I / 7.0, DATEADD(MOD(:I, 10000) DAY TO DATE '2000-01-01'), :I * 1.5);
    I = I + 1;
  END
END^
SET TERM ;^
COMMIT;
SQL

t0=$(date +%s.%N)
/usr/bin/time -v -o "$WORK/time.txt" "$KVARTA" export --database "$DB" --query "SELECT * FROM B" --out "$WORK/ours.$EXT" >/dev/null
t1=$(date +%s.%N)
printf 'SELECT * FROM B;\n' | isql-fb -q -user SYSDBA "$DB" >"$WORK/isql.txt"
t2=$(date +%s.%N)

lines=$(wc -l <"$WORK/ours.$EXT")
[ "$lines" -eq "$EXPECTED" ] || { echo "kvarta wrote $lines lines, expected $EXPECTED" >&2; exit 1; }
ours=$(echo "$t1 - $t0" | bc -l); isql=$(echo "$t2 - $t1" | bc -l)
peak=$(awk -F: '/Maximum resident/ {gsub(/ /, "", $2); print $2}' "$WORK/time.txt")
printf 'rows: %d\nkvarta export (%s): %.1f s\nisql-fb fetch: %.1f s\nratio (ours/isql-fb): %.2f\nour peak memory: %s kB\n' \
    "$ROWS" "$KIND" "$ours" "$isql" "$(echo "$ours / $isql" | bc -l)" "$peak"
