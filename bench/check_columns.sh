#!/bin/sh
# Times "kvarta check" on a structure script with one wide table, to show how the check grows with
# the number of columns. The database (a fresh embedded Firebird file) holds the table with one
# column; the script declares COLUMNS columns, so every other column yields an ALTER TABLE ... ADD.
# Environment: KVARTA (default build/src/app/kvarta), ISQL (default isql-fb), COLUMNS (default
# "2000 20000"), LAYOUT ("lines": one column per line, the way "Save structure" writes it;
# "line": the whole CREATE TABLE on one line).
set -eu

KVARTA=${KVARTA:-build/src/app/kvarta}
ISQL=${ISQL:-isql-fb}
COLUMNS=${COLUMNS:-"2000 20000"}
LAYOUT=${LAYOUT:-lines}

[ -x "$KVARTA" ] || { echo "kvarta binary not found: $KVARTA (set KVARTA)" >&2; exit 2; }
command -v "$ISQL" >/dev/null 2>&1 || { echo "isql-fb not found (set ISQL)" >&2; exit 2; }

TMP=$(mktemp -d "${TMPDIR:-/tmp}/kvarta-bench.XXXXXX")
trap 'rm -rf "$TMP"' EXIT INT TERM

"$ISQL" -q -user SYSDBA <<SQL
CREATE DATABASE '$TMP/wide.fdb' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;
CREATE TABLE WIDE (C1 INTEGER);
COMMIT;
SQL

now() { date +%s.%N; }

for n in $COLUMNS; do
    if [ "$LAYOUT" = line ]; then
        awk -v n="$n" 'BEGIN { printf "CREATE TABLE WIDE ("; for (i = 1; i <= n; i++)
            printf "%sC%d %s", (i > 1 ? ", " : ""), i, (i % 2 ? "INTEGER" : "VARCHAR(20)"); print ");" }' \
            > "$TMP/wide.sql"
    else
        awk -v n="$n" 'BEGIN { print "CREATE TABLE WIDE"; print "("; for (i = 1; i <= n; i++)
            printf "  C%d %s%s\n", i, (i % 2 ? "INTEGER" : "VARCHAR(20)"), (i < n ? "," : ""); print ");" }' \
            > "$TMP/wide.sql"
    fi
    t0=$(now)
    "$KVARTA" check --database "$TMP/wide.fdb" "$TMP/wide.sql" > "$TMP/out.sql" \
        || { echo "kvarta check failed (exit $?)" >&2; exit 1; }
    t1=$(now)
    adds=$(grep -c '^ALTER TABLE WIDE ADD ' "$TMP/out.sql" || true)
    [ "$adds" -eq $((n - 1)) ] || { echo "expected $((n - 1)) ADD statements, got $adds" >&2; exit 1; }
    echo "$n columns ($LAYOUT): $(echo "$t1 - $t0" | bc -l | xargs printf '%.2f') s"
done
