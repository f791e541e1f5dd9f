#!/usr/bin/env bash
# Peak memory of `kvarta import` (and of the bare reader) on workbooks made to hurt: each a small
# file whose XML unpacks to about BYTES (default 1 GiB) of one huge cell, a huge shared-texts
# table, endless empty cells, deep nesting, an endless tag or comment (see
# tests/fixtures/hostilebooks.h). Prints per workbook: its size on disk, the import's exit code,
# wall time, peak RSS, and what it said about row 2 (or why it stopped).
# Usage: bench/import_hostile_rss.sh [BYTES [KIND...]]
#   (KVARTA: the program, default build/src/app/kvarta; BENCH: build/bench/kvarta_sheetstreambench)
set -euo pipefail
BYTES=${1:-1073741824}
shift || true
KINDS=("$@")
[ ${#KINDS[@]} -gt 0 ] || KINDS=(inline-cell shared-cell shared-many shared-long empty-cells ods-cell ods-spaces ods-repeats csv-cell deep-nesting endless-tag endless-comment)
KVARTA=${KVARTA:-build/src/app/kvarta}
BENCH=${BENCH:-build/bench/kvarta_sheetstreambench}
WORK=$(mktemp -d /tmp/kvarta-hostile-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
DB="$WORK/target.fdb"
export KVARTA_PASSWORD=${KVARTA_PASSWORD:-x}

isql-fb -q <<SQL
CREATE DATABASE '$DB' USER 'SYSDBA' PASSWORD 'x' DEFAULT CHARACTER SET UTF8;
CREATE TABLE PARTNER (KOD INTEGER NOT NULL PRIMARY KEY, NEV VARCHAR(100));
CREATE TABLE BEOVEZ (MODUL VARCHAR(20), TABLANEV VARCHAR(31), TABLAMEZO VARCHAR(31), XLSOSZLOP VARCHAR(3),
 XLSROVATFEJ VARCHAR(40), TAROLHATO CHAR(1), TORZSTABLA VARCHAR(31), TORZSMEZO VARCHAR(40));
INSERT INTO BEOVEZ VALUES ('P', 'PARTNER', 'KOD', 'A', 'Kód', 'N', NULL, NULL);
INSERT INTO BEOVEZ VALUES ('P', 'PARTNER', 'NEV', 'B', 'Név', 'N', NULL, NULL);
COMMIT;
SQL

printf '%-16s %10s %4s %7s %13s %13s  %s\n' workbook file_kb exit wall_s import_rss_kb reader_rss_kb outcome
for kind in "${KINDS[@]}"; do
    file=$("$BENCH" hostile "$kind" "$WORK" "$BYTES")
    size=$(( $(stat -c %s "$file") / 1024 ))
    set +e
    /usr/bin/time -v -o "$WORK/time.txt" "$KVARTA" import --database "$DB" --user SYSDBA --table PARTNER --module P "$file" \
        >"$WORK/oke.txt" 2>"$WORK/hiba.txt"
    code=$?
    /usr/bin/time -v -o "$WORK/rtime.txt" "$BENCH" read "$file" >/dev/null 2>&1
    set -e
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$WORK/time.txt")
    rrss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$WORK/rtime.txt")
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$WORK/time.txt")
    # Row 2's line, or the message that stopped the run; never longer than the lists make it.
    outcome=$(awk '/^2;|megszakadt/ { print substr($0, 1, 110); exit }' "$WORK/hiba.txt" "$WORK/oke.txt")
    longest=$(awk '{ if (length($0) > m) m = length($0) } END { print m + 0 }' "$WORK/oke.txt" "$WORK/hiba.txt")
    printf '%-16s %10s %4s %7s %13s %13s  %s [longest line %s]\n' "$kind" "$size" "$code" "$wall" "$rss" "$rrss" "$outcome" "$longest"
    rm -f "$file"
    stored=$(echo "SELECT COUNT(*) FROM PARTNER; DELETE FROM PARTNER; COMMIT;" | isql-fb -q -user SYSDBA -password x "$DB" | awk 'NF==1 && $1 ~ /^[0-9]+$/ {print $1}')
    [ "${stored:-0}" -le 3 ] || { echo "$kind: $stored rows stored" >&2; exit 1; }
done
