#!/bin/sh
# Times "kvarta run" against Firebird's own isql-fb on the same scripts and fresh embedded
# database files: a script of single-row INSERTs and a script of DDL statements.
# See bench/README.md. Environment: KVARTA (the kvarta binary, default build/src/app/kvarta),
# ISQL (default isql-fb), ROWS (default 100000), DDL (default 1000), RUNS (default 3).
set -eu

KVARTA=${KVARTA:-build/src/app/kvarta}
ISQL=${ISQL:-isql-fb}
ROWS=${ROWS:-100000}
DDL=${DDL:-1000}
RUNS=${RUNS:-3}

[ -x "$KVARTA" ] || { echo "kvarta binary not found: $KVARTA (set KVARTA)" >&2; exit 2; }
command -v "$ISQL" >/dev/null 2>&1 || { echo "isql-fb not found (set ISQL)" >&2; exit 2; }
KVARTA=$(cd "$(dirname "$KVARTA")" && pwd)/$(basename "$KVARTA")

TMP=$(mktemp -d "${TMPDIR:-/tmp}/kvarta-bench.XXXXXX")
trap 'rm -rf "$TMP"' EXIT INT TERM

# The embedded engine takes no password; the user name is still needed.
isql() { "$ISQL" -q -user SYSDBA -ch UTF8 "$@"; }

# --- scripts ---------------------------------------------------------------------------------
awk -v n="$ROWS" 'BEGIN { for (i = 1; i <= n; i++)
    printf "INSERT INTO BENCH_T (ID, NAME, AMOUNT) VALUES (%d, '\''row %d'\'', %d.25);\n", i, i, i }' \
    > "$TMP/inserts.sql"
awk -v n="$DDL" 'BEGIN { for (i = 1; i <= n; i++)
    printf "CREATE TABLE BENCH_D%d (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40));\n", i }' \
    > "$TMP/ddl.sql"
# isql-fb runs data changes in one transaction until COMMIT (DDL is committed by its default
# SET AUTODDL ON); kvarta commits by itself when the run ends. So isql-fb gets the same script
# plus one final COMMIT, which is its fastest correct way to store all rows.
{ cat "$TMP/inserts.sql"; echo "COMMIT;"; } > "$TMP/inserts-isql.sql"
{ cat "$TMP/ddl.sql"; echo "COMMIT;"; } > "$TMP/ddl-isql.sql"

# --- a template database: the INSERT target table, nothing else --------------------------------
isql <<SQL
CREATE DATABASE '$TMP/template.fdb' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;
CREATE TABLE BENCH_T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), AMOUNT NUMERIC(15, 2));
COMMIT;
SQL

now() { date +%s.%N; }

count() { # database, SQL returning one number
    echo "$2;" | isql "$1" | awk 'NF == 1 && $1 ~ /^[0-9]+$/ { print $1 }'
}

# One timed run on a fresh copy of the template; prints the seconds. $1: kvarta|isql, $2: script.
run_once() {
    db="$TMP/run.fdb"
    rm -f "$db"
    cp "$TMP/template.fdb" "$db"
    t0=$(now)
    if [ "$1" = kvarta ]; then
        "$KVARTA" run --database "$db" "$TMP/$2.sql" >"$TMP/out.log" 2>"$TMP/err.log" \
            || { echo "kvarta run failed (exit $?):" >&2; head -5 "$TMP/err.log" >&2; exit 1; }
    else
        isql -i "$TMP/$2-isql.sql" "$db" >"$TMP/out.log" 2>"$TMP/err.log"
        if [ -s "$TMP/err.log" ]; then echo "isql-fb reported errors:" >&2; head -5 "$TMP/err.log" >&2; exit 1; fi
    fi
    t1=$(now)
    # Both must have stored everything.
    if [ "$2" = inserts ]; then
        got=$(count "$db" "SELECT COUNT(*) FROM BENCH_T")
        [ "$got" = "$ROWS" ] || { echo "$1: $got rows instead of $ROWS" >&2; exit 1; }
    else
        got=$(count "$db" "SELECT COUNT(*) FROM RDB\$RELATIONS WHERE RDB\$RELATION_NAME STARTING WITH 'BENCH_D'")
        [ "$got" = "$DDL" ] || { echo "$1: $got tables instead of $DDL" >&2; exit 1; }
    fi
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for script in inserts ddl; do
    : > "$TMP/k.times"
    : > "$TMP/i.times"
    # Alternate the two programs so that a drift of the machine's speed hits both alike.
    r=0
    while [ "$r" -lt "$RUNS" ]; do
        run_once kvarta "$script" >> "$TMP/k.times"
        run_once isql "$script" >> "$TMP/i.times"
        r=$((r + 1))
    done
    k=$(median < "$TMP/k.times")
    i=$(median < "$TMP/i.times")
    case $script in
        inserts) what="$ROWS single-row INSERTs" ;;
        ddl) what="$DDL CREATE TABLE statements" ;;
    esac
    printf '%-32s kvarta run %8.3f s   isql-fb %8.3f s   ratio kvarta/isql-fb %6.2f   (median of %d)\n' \
        "$what" "$k" "$i" "$(awk -v a="$k" -v b="$i" 'BEGIN { print a / b }')" "$RUNS"
done
