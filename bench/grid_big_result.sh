#!/usr/bin/env bash
# A SELECT of ROWS rows x 6 columns opened in the result grid offscreen (kvarta_gridbench):
# the time to the first screen, to the last row (">|"), to the middle by the scroll bar, to the
# first screen sorted by a text column without an index and to the end of that order, and the
# peak memory of the process. The database is made once with isql-fb.
#   bench/grid_big_result.sh [rows]     (GRIDBENCH: default build/bench/kvarta_gridbench)
set -euo pipefail
ROWS=${1:-1000000}
GRIDBENCH=${GRIDBENCH:-build/bench/kvarta_gridbench}
GRIDBENCH=$(cd "$(dirname "$GRIDBENCH")" && pwd)/$(basename "$GRIDBENCH")
WORK=$(mktemp -d /tmp/kvarta-grid.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
DB=$WORK/bench.fdb

isql-fb -q >/dev/null <<SQL
CREATE DATABASE '$DB' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;
CREATE TABLE B (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), AMOUNT NUMERIC(15,2), D DATE,
                X DOUBLE PRECISION, NOTE CHAR(10));
SET TERM ^;
EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN
  WHILE (I <= $ROWS) DO BEGIN
    INSERT INTO B VALUES (:I, 'name ' || :I, :I / 7.0, DATEADD(MOD(:I, 10000) DAY TO DATE '2000-01-01'), :I * 1.5, 'n' || MOD(:I, 97));
    I = I + 1;
  END
END^
SET TERM ;^
COMMIT;
SQL

QT_QPA_PLATFORM=offscreen "$GRIDBENCH" "$DB" "SELECT ID, NAME, AMOUNT, D, X, NOTE FROM B" 1
