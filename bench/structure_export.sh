#!/bin/sh
# Times "kvarta structure" (the script of "Save structure") on a database of TABLES tables with
# COLUMNS columns each, a primary key, a foreign key and an index per table, beside "isql-fb -x"
# on the same file for reference. The database is a fresh embedded Firebird file.
# Environment: KVARTA (default build/src/app/kvarta), ISQL (default isql-fb), TABLES (default 2000),
# COLUMNS (default 20), RUNS (default 3; the median is printed).
set -eu

KVARTA=${KVARTA:-build/src/app/kvarta}
ISQL=${ISQL:-isql-fb}
TABLES=${TABLES:-2000}
COLUMNS=${COLUMNS:-20}
RUNS=${RUNS:-3}

[ -x "$KVARTA" ] || { echo "kvarta binary not found: $KVARTA (set KVARTA)" >&2; exit 2; }
command -v "$ISQL" >/dev/null 2>&1 || { echo "isql-fb not found (set ISQL)" >&2; exit 2; }

TMP=$(mktemp -d "${TMPDIR:-/tmp}/kvarta-bench.XXXXXX")
trap 'rm -rf "$TMP"' EXIT INT TERM

awk -v t="$TABLES" -v c="$COLUMNS" -v db="$TMP/big.fdb" 'BEGIN {
    printf "CREATE DATABASE '\''%s'\'' USER '\''SYSDBA'\'' DEFAULT CHARACTER SET UTF8;\n", db
    for (i = 1; i <= t; i++) {
        printf "CREATE TABLE T%d (ID INTEGER NOT NULL PRIMARY KEY", i
        for (j = 2; j <= c; j++)
            printf ", C%d %s", j, (j % 3 == 0 ? "VARCHAR(40)" : (j % 3 == 1 ? "NUMERIC(15,2) DEFAULT 0" : "INTEGER"))
        print ");"
        if (i > 1) printf "ALTER TABLE T%d ADD CONSTRAINT FK_T%d FOREIGN KEY (C2) REFERENCES T%d (ID);\n", i, i, i - 1
        printf "CREATE INDEX IX_T%d ON T%d (C3);\n", i, i
    }
    print "COMMIT;"
}' > "$TMP/schema.sql"
"$ISQL" -q -user SYSDBA -i "$TMP/schema.sql" >/dev/null

now() { date +%s.%N; }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

: > "$TMP/kvarta.times"
: > "$TMP/isql.times"
for r in $(seq "$RUNS"); do
    t0=$(now)
    "$KVARTA" structure --database "$TMP/big.fdb" --out "$TMP/structure.sql" \
        || { echo "kvarta structure failed (exit $?)" >&2; exit 1; }
    t1=$(now)
    "$ISQL" -x -user SYSDBA "$TMP/big.fdb" > "$TMP/isql.sql"
    t2=$(now)
    echo "$t1 - $t0" | bc -l >> "$TMP/kvarta.times"
    echo "$t2 - $t1" | bc -l >> "$TMP/isql.times"
done

tables=$(grep -c '^CREATE TABLE ' "$TMP/structure.sql" || true)
columns=$(grep -c '^C[0-9]* ' "$TMP/structure.sql" || true)
fks=$(grep -c ' FOREIGN KEY ' "$TMP/structure.sql" || true)
[ "$tables" -eq "$TABLES" ] || { echo "expected $TABLES CREATE TABLE, got $tables" >&2; exit 1; }
[ "$columns" -eq $((TABLES * (COLUMNS - 1))) ] || { echo "expected $((TABLES * (COLUMNS - 1))) columns C.., got $columns" >&2; exit 1; }
[ "$fks" -eq $((TABLES - 1)) ] || { echo "expected $((TABLES - 1)) foreign keys, got $fks" >&2; exit 1; }

k=$(median < "$TMP/kvarta.times")
i=$(median < "$TMP/isql.times")
printf '%s tables x %s columns: kvarta structure %.2f s, isql-fb -x %.2f s (median of %s)\n' \
    "$TABLES" "$COLUMNS" "$k" "$i" "$RUNS"
