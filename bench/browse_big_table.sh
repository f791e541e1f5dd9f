#!/usr/bin/env bash
# The master-data window on a ROWS-row Firebird table, off screen: opening it (first screen),
# "Utolsó tétel", a prefix search that lands in the middle, an edit saved that returns to its row;
# with the peak memory of the process.
#   bench/browse_big_table.sh [rows]     (BROWSEBENCH: default build/bench/kvarta_browsebench)
set -euo pipefail
ROWS=${1:-1000000}
BROWSEBENCH=${BROWSEBENCH:-build/bench/kvarta_browsebench}
WORK=$(mktemp -d /tmp/kvarta-browse.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
DB=$WORK/browse.fdb

isql-fb -q >/dev/null <<SQL
CREATE DATABASE '$DB' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;
CREATE TABLE PARTNER (KOD INTEGER NOT NULL PRIMARY KEY, NEV VARCHAR(40) NOT NULL, VAROS VARCHAR(30),
                      EGYENLEG NUMERIC(15,2), FELVETT DATE);
SET TERM ^;
EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN
  WHILE (I <= $ROWS) DO BEGIN
    INSERT INTO PARTNER VALUES (:I, 'partner ' || LPAD(:I, 7, '0'), 'város ' || MOD(:I, 500), :I / 7.0,
                                DATEADD(MOD(:I, 10000) DAY TO DATE '2000-01-01'));
    I = I + 1;
  END
END^
SET TERM ;^
COMMIT;
SQL
MIDDLE=$(printf 'partner %07dxyz' $((ROWS / 2)))
echo "rows: $ROWS; search: $MIDDLE (the longest matching prefix lands in the middle)"
"$BROWSEBENCH" "$DB" PARTNER "$MIDDLE"
STORED=$(printf "SET LIST ON;
SELECT NEV FROM PARTNER WHERE NEV CONTAINING '*';
" | isql-fb -q -user SYSDBA "$DB" | awk '/^NEV/ { $1 = ""; print substr($0, 2) }')
echo "saved row in the table: ${STORED:-none}"
[ -n "$STORED" ]
