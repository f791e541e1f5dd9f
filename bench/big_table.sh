#!/usr/bin/env bash
# Makes an embedded Firebird database with the benchmarks' table B: ROWS rows of an integer key,
# a text, a NUMERIC(15,2), a date, a double and a CHAR(10), with isql-fb.
#   bench/big_table.sh <database.fdb> <rows>
set -euo pipefail
DB=$1
ROWS=$2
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
