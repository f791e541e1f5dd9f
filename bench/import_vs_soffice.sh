#!/usr/bin/env bash
# `kvarta import` of a ROWS x 10-column .xlsx (key, texts, numbers, dates, one dictionary-checked
# column) into an embedded Firebird table, against LibreOffice merely converting the same workbook
# to CSV. The stored rows are counted, so a run that skips work cannot win. Prints the time ratio
# and our peak memory; run it with 200000 and with 1000000 rows to see that memory does not grow.
# Usage: bench/import_vs_soffice.sh [rows]   (KVARTA: the program, default build/src/app/kvarta)
set -euo pipefail
ROWS=${1:-200000}
KVARTA=${KVARTA:-build/src/app/kvarta}
WORK=$(mktemp -d /tmp/kvarta-import-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
SRC="$WORK/source.fdb"
DB="$WORK/target.fdb"
export KVARTA_PASSWORD=${KVARTA_PASSWORD:-x}

if ! "$KVARTA" import --help >/dev/null 2>&1; then
    echo "kvarta import is not available in $KVARTA" >&2
    exit 2
fi

# The workbook: rows made in a Firebird file by one EXECUTE BLOCK and written by `kvarta export`.
isql-fb -q <<SQL
CREATE DATABASE '$SRC' USER 'SYSDBA' PASSWORD 'x' DEFAULT CHARACTER SET UTF8;
CREATE TABLE B (KOD INTEGER, NEV VARCHAR(30), VAROS VARCHAR(30), AR NUMERIC(12,2), DB INTEGER,
 SULY DOUBLE PRECISION, KELT DATE, LEJAR DATE, CSOP VARCHAR(5), MEGJ VARCHAR(40));
SET TERM ^;
EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= $ROWS) DO BEGIN
 INSERT INTO B VALUES (:I, 'termék ' || :I, 'város ' || MOD(:I, 300), MOD(:I, 100000) / 100.00, MOD(:I, 1000),
 :I / 7.0e0, DATEADD(MOD(:I, 10000) DAY TO DATE '2000-01-01'), DATEADD(MOD(:I, 365) DAY TO DATE '2020-01-01'),
 'C' || MOD(:I, 10), 'megjegyzés ' || :I);
 I = I + 1; END END^
SET TERM ;^
COMMIT;
SQL
"$KVARTA" export --database "$SRC" --user SYSDBA --query "SELECT * FROM B ORDER BY KOD" --out "$WORK/data.xlsx" >/dev/null

# The target: the same columns with a key, the dictionary and the definitions.
{
echo "CREATE DATABASE '$DB' USER 'SYSDBA' PASSWORD 'x' DEFAULT CHARACTER SET UTF8;"
echo "CREATE TABLE B (KOD INTEGER NOT NULL PRIMARY KEY, NEV VARCHAR(30), VAROS VARCHAR(30), AR NUMERIC(12,2),"
echo " DB INTEGER, SULY DOUBLE PRECISION, KELT DATE, LEJAR DATE, CSOP VARCHAR(5), MEGJ VARCHAR(40));"
echo "CREATE TABLE CSOPORT (KOD VARCHAR(5) NOT NULL PRIMARY KEY);"
for i in 0 1 2 3 4 5 6 7 8 9; do echo "INSERT INTO CSOPORT VALUES ('C$i');"; done
echo "CREATE TABLE BEOVEZ (MODUL VARCHAR(20), TABLANEV VARCHAR(31), TABLAMEZO VARCHAR(31), XLSOSZLOP VARCHAR(3),"
echo " XLSROVATFEJ VARCHAR(40), TAROLHATO CHAR(1), TORZSTABLA VARCHAR(31), TORZSMEZO VARCHAR(40));"
col=(A B C D E F G H I J); name=(KOD NEV VAROS AR DB SULY KELT LEJAR CSOP MEGJ)
for i in 0 1 2 3 4 5 6 7 8 9; do
    dict="NULL, NULL"; [ "${name[$i]}" = CSOP ] && dict="'CSOPORT', 'KOD'"
    echo "INSERT INTO BEOVEZ VALUES ('B', 'B', '${name[$i]}', '${col[$i]}', '${name[$i]}', 'I', $dict);"
done
echo "COMMIT;"
} | isql-fb -q

# LibreOffice's profile is made before it is timed (its first start builds it, which is no part of
# converting).
printf 'a\n1\n' >"$WORK/warm.csv"
soffice --headless "-env:UserInstallation=file://$WORK/lo" --convert-to xlsx --outdir "$WORK/warm" "$WORK/warm.csv" >/dev/null 2>&1

# FORCED_WRITES=off: the target database writes its pages without waiting for the disk (gfix
# -write async), to see how much of our time is the disk's rather than ours.
if [ "${FORCED_WRITES:-on}" = off ]; then gfix -write async -user SYSDBA -password x "$DB"; fi
sync
t0=$(date +%s.%N)
/usr/bin/time -v -o "$WORK/time.txt" "$KVARTA" import --database "$DB" --user SYSDBA --table B "$WORK/data.xlsx" \
    >"$WORK/oke.txt" 2>"$WORK/hiba.txt" || { echo "kvarta import failed:" >&2; head -20 "$WORK/hiba.txt" >&2; exit 1; }
t1=$(date +%s.%N)
/usr/bin/time -v -o "$WORK/time-lo.txt" soffice --headless "-env:UserInstallation=file://$WORK/lo" --convert-to csv \
    --outdir "$WORK/lo-out" "$WORK/data.xlsx" >/dev/null 2>&1
t2=$(date +%s.%N)

stored=$(echo "SELECT 'N=' || COUNT(*) FROM B;" | isql-fb -q -u SYSDBA -p x "$DB" | sed -n 's/.*N=\([0-9]*\).*/\1/p')
csvrows=$(($(wc -l <"$WORK/lo-out/data.csv") - 1))
if [ "$stored" != "$ROWS" ] || [ "$csvrows" != "$ROWS" ]; then
    echo "row counts differ: rows $ROWS, stored $stored, LibreOffice's CSV $csvrows" >&2
    exit 1
fi
ours=$(echo "$t1 - $t0" | bc -l); lo=$(echo "$t2 - $t1" | bc -l)
peak=$(awk -F: '/Maximum resident/ {gsub(/ /, "", $2); print $2}' "$WORK/time.txt")
# CPU seconds (user + system; LibreOffice's children are counted) are steadier than wall-clock time
# on a shared machine; our CPU counts both threads (the reader's and the stores').
cpu() { awk -F: '/User time|System time/ {s += $2} END {print s}' "$1"; }
ourcpu=$(cpu "$WORK/time.txt"); locpu=$(cpu "$WORK/time-lo.txt")
printf 'rows: %d (stored %d)\nkvarta import: %.1f s (cpu %.1f s)\nsoffice xlsx->csv: %.1f s (cpu %.1f s)\n' \
    "$ROWS" "$stored" "$ours" "$ourcpu" "$lo" "$locpu"
printf 'ratio (ours/soffice): wall %.2f, cpu %.2f\nour peak memory: %s kB\n' \
    "$(echo "$ours / $lo" | bc -l)" "$(echo "$ourcpu / $locpu" | bc -l)" "$peak"
