#!/bin/sh
# Times "kvarta run" against Firebird's own isql-fb on the same scripts and fresh database files:
# a script of single-row INSERTs followed by single-row UPDATEs, and a script of DDL statements.
# MODE=embedded opens the files with the embedded engine; MODE=server goes through a Firebird
# server on 127.0.0.1 that the bench starts on a free port of its own (scripts/test-servers.sh
# private) and stops at its end; MODE=both (the default) does both.
# See bench/README.md. Environment: KVARTA (the kvarta binary, default build/src/app/kvarta),
# ISQL (default isql-fb), ROWS (default 100000), UPDATES (default 1000), DDL (default 1000),
# RUNS (default 3), MODE, SCRIPTS (default "inserts ddl"), KVARTA_UNBATCHED=1 (each statement sent
# alone, for comparison).
set -eu

KVARTA=${KVARTA:-build/src/app/kvarta}
ISQL=${ISQL:-isql-fb}
ROWS=${ROWS:-100000}
DDL=${DDL:-1000}
UPDATES=${UPDATES:-1000}
RUNS=${RUNS:-3}
MODE=${MODE:-both}
SCRIPTS=${SCRIPTS:-inserts ddl}
PASSWORD=${KVARTA_DEFAULT_PASSWORD:-quillmark}

[ -x "$KVARTA" ] || { echo "kvarta binary not found: $KVARTA (set KVARTA)" >&2; exit 2; }
command -v "$ISQL" >/dev/null 2>&1 || { echo "isql-fb not found (set ISQL)" >&2; exit 2; }
KVARTA=$(cd "$(dirname "$KVARTA")" && pwd)/$(basename "$KVARTA")

TMP=$(mktemp -d "${TMPDIR:-/tmp}/kvarta-bench.XXXXXX")
SERVER_PID=
cleanup() {
    if [ -n "$SERVER_PID" ]; then
        kill "$SERVER_PID" 2>/dev/null || true
        # The server writes its last files as it goes: its folder is removed once it has gone.
        n=0
        while kill -0 "$SERVER_PID" 2>/dev/null && [ "$n" -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
    fi
    rm -rf "$TMP"
}
trap cleanup EXIT INT TERM

# The embedded engine takes no password; the user name is still needed. In server mode the
# database names carry "127.0.0.1/PORT:" and the password is given.
isql() { "$ISQL" -q -user SYSDBA -password "$PASSWORD" -ch UTF8 "$@"; }
PREFIX=

# --- scripts ---------------------------------------------------------------------------------
awk -v n="$ROWS" 'BEGIN { for (i = 1; i <= n; i++)
    printf "INSERT INTO BENCH_T (ID, NAME, AMOUNT) VALUES (%d, '\''row %d'\'', %d.25);\n", i, i, i }' \
    > "$TMP/inserts.sql"
awk -v n="$UPDATES" -v rows="$ROWS" 'BEGIN { for (i = 1; i <= n; i++)
    printf "UPDATE BENCH_T SET AMOUNT = AMOUNT + 1 WHERE ID = %d;\n", (i * 97) % rows + 1 }' \
    >> "$TMP/inserts.sql"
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
    file="$TMP/run.fdb"
    rm -f "$file"
    cp "$TMP/template.fdb" "$file"
    db="$PREFIX$file"
    t0=$(now)
    if [ "$1" = kvarta ]; then
        /usr/bin/time -f '%M %U %S' -o "$TMP/rss" "$KVARTA" run --database "$db" --password "$PASSWORD" "$TMP/$2.sql" \
            >"$TMP/out.log" 2>"$TMP/err.log" \
            || { echo "kvarta run failed (exit $?):" >&2; head -5 "$TMP/err.log" >&2; exit 1; }
    else
        /usr/bin/time -f '%M %U %S' -o "$TMP/rss" "$ISQL" -q -user SYSDBA -password "$PASSWORD" -ch UTF8 \
            -i "$TMP/$2-isql.sql" "$db" >"$TMP/out.log" 2>"$TMP/err.log"
        if [ -s "$TMP/err.log" ]; then echo "isql-fb reported errors:" >&2; head -5 "$TMP/err.log" >&2; exit 1; fi
    fi
    t1=$(now)
    # Both must have stored everything.
    if [ "$2" = inserts ]; then
        got=$(count "$db" "SELECT COUNT(*) FROM BENCH_T")
        [ "$got" = "$ROWS" ] || { echo "$1: $got rows instead of $ROWS" >&2; exit 1; }
        got=$(count "$db" "SELECT COUNT(*) FROM BENCH_T WHERE AMOUNT <> ID + 0.25")
        [ "$got" = "$UPDATES" ] || { echo "$1: $got rows updated instead of $UPDATES" >&2; exit 1; }
    else
        got=$(count "$db" "SELECT COUNT(*) FROM RDB\$RELATIONS WHERE RDB\$RELATION_NAME STARTING WITH 'BENCH_D'")
        [ "$got" = "$DDL" ] || { echo "$1: $got tables instead of $DDL" >&2; exit 1; }
    fi
    # Peak memory (kvarta's) and CPU seconds of the program's own process (user + system).
    [ "$1" != kvarta ] || awk '{ print $1 }' "$TMP/rss" >> "$TMP/k.rss"
    awk '{ printf "%.2f\n", $2 + $3 }' "$TMP/rss" >> "$TMP/$1.cpu"
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

bench_mode() {
for script in $SCRIPTS; do
    : > "$TMP/k.times"
    : > "$TMP/i.times"
    : > "$TMP/k.rss"
    : > "$TMP/kvarta.cpu"
    : > "$TMP/isql.cpu"
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    # Alternate the two programs so that a drift of the machine's speed hits both alike.
    r=0
    while [ "$r" -lt "$RUNS" ]; do
        run_once kvarta "$script" >> "$TMP/k.times"
        run_once isql "$script" >> "$TMP/i.times"
        r=$((r + 1))
    done
    k=$(median < "$TMP/k.times")
    i=$(median < "$TMP/i.times")
    rss=$(sort -n "$TMP/k.rss" | tail -1)
    case $script in
        inserts) what="$ROWS INSERTs + $UPDATES UPDATEs" ;;
        ddl) what="$DDL CREATE TABLE statements" ;;
    esac
    printf '%-8s %-32s kvarta run %8.3f s   isql-fb %8.3f s   ratio kvarta/isql-fb %6.2f   (median of %d; runs: kvarta %s, isql-fb %s; kvarta peak %d MB)\n' \
        "$1" "$what" "$k" "$i" "$(awk -v a="$k" -v b="$i" 'BEGIN { print a / b }')" "$RUNS" \
        "$(tr '\n' ' ' < "$TMP/k.times" | sed 's/ $//')" "$(tr '\n' ' ' < "$TMP/i.times" | sed 's/ $//')" \
        "$((rss / 1024))"
    kc=$(median < "$TMP/kvarta.cpu"); ic=$(median < "$TMP/isql.cpu")
    # On a shared machine the CPU seconds are the steadier figure; through a server they are the
    # clients' only (the server's work is in neither).
    printf '%-8s %-32s CPU: kvarta run %6.2f s   isql-fb %6.2f s   ratio %5.2f   (medians; load average at start %s, at end %s)\n' \
        "$1" "" "$kc" "$ic" "$(awk -v a="$kc" -v b="$ic" 'BEGIN { print a / b }')" "$load" "$(cut -d' ' -f1-3 /proc/loadavg)"
done
}

if [ "$MODE" = embedded ] || [ "$MODE" = both ]; then
    bench_mode embedded
fi
if [ "$MODE" = server ] || [ "$MODE" = both ]; then
    here=$(cd "$(dirname "$0")/.." && pwd)
    set -- $(bash "$here/scripts/test-servers.sh" private firebird "$TMP/server")
    SERVER_PID=$1
    PREFIX="127.0.0.1/$2:"
    bench_mode server
fi
