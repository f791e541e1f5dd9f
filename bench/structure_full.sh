#!/usr/bin/env bash
# "kvarta structure --full" on a database of TABLES tables with 20 columns each (a primary key, a
# foreign key to the table before, an index; a view, a procedure, a trigger and a sequence per
# 100 tables), on an embedded Firebird file. Prints the time and peak memory of the export, and
# for comparison those of isql-fb -x on the same file and of the Part's "kvarta structure".
# Then runs the script into an empty database and compares isql-fb -x of the two.
#   bench/structure_full.sh [tables]   (KVARTA: default build/src/app/kvarta)
set -euo pipefail
TABLES=${1:-2000}
KVARTA=${KVARTA:-build/src/app/kvarta}
KVARTA=$(cd "$(dirname "$KVARTA")" && pwd)/$(basename "$KVARTA")
WORK=$(mktemp -d /tmp/kvarta-structfull.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
DB=$WORK/source.fdb

# Without forced writes the set-up's thousands of committed statements do not wait for the disk.
isql-fb -q <<SQL
CREATE DATABASE '$DB' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;
SQL
gfix -write async -user SYSDBA "$DB"
{
    echo "CONNECT '$DB' USER 'SYSDBA';"
    echo "SET TERM ^;"
    for i in $(seq "$TABLES"); do
        echo "CREATE TABLE T_$i (ID INTEGER NOT NULL PRIMARY KEY, PARENT INTEGER, KOD VARCHAR(10) NOT NULL,"
        echo " NEV VARCHAR(60) CHARACTER SET WIN1250 COLLATE PXW_HUN, OSSZEG NUMERIC(15,2) DEFAULT 0, DATUM DATE,"
        echo " IDO TIMESTAMP, DB SMALLINT, SULY DOUBLE PRECISION, MEGJ BLOB SUB_TYPE TEXT, JEL CHAR(1) DEFAULT 'I',"
        echo " SZAM BIGINT, AKTIV BOOLEAN, AR DECIMAL(9,3), IDOPONT TIME, KOD2 VARCHAR(20), ADAT BLOB,"
        echo " DUPLA COMPUTED BY (OSSZEG * 2), CIM VARCHAR(100), MEGJ2 VARCHAR(200)"
        if (( i > 1 )); then echo ", FOREIGN KEY (PARENT) REFERENCES T_$((i - 1)) (ID) ON DELETE CASCADE"; fi
        echo ")^"
        echo "CREATE INDEX IX_$i ON T_$i (KOD, DATUM)^"
        echo "COMMENT ON TABLE T_$i IS 'tábla $i'^"
        if (( i % 100 == 0 )); then
            echo "CREATE VIEW V_$i AS SELECT ID, NEV FROM T_$i^"
            echo "CREATE SEQUENCE G_$i^"
            echo "CREATE TRIGGER TR_$i FOR T_$i BEFORE INSERT AS BEGIN NEW.ID = GEN_ID(G_$i, 1); END^"
            echo "CREATE PROCEDURE P_$i RETURNS (N INTEGER) AS BEGIN N = $i; SUSPEND; END^"
        fi
    done
    echo "SET TERM ;^"
    echo "COMMIT;"
} > "$WORK/schema.sql"
isql-fb -q -ch UTF8 -i "$WORK/schema.sql" >/dev/null

echo "kvarta structure --full ($TABLES tables x 20 columns):"
/usr/bin/time -f "  %e s, peak memory %M kB" "$KVARTA" structure --database "$DB" --full --out "$WORK/full.sql"
echo "  $(wc -l < "$WORK/full.sql") lines"
echo "isql-fb -x on the same file:"
/usr/bin/time -f "  %e s, peak memory %M kB" isql-fb -x -ch UTF8 -user SYSDBA "$DB" > "$WORK/source.x"
echo "kvarta structure (the structure check's format, a few queries per table):"
/usr/bin/time -f "  %e s, peak memory %M kB" "$KVARTA" structure --database "$DB" --out "$WORK/part.sql"

echo "kvarta run of the --full script into an empty database:"
isql-fb -q <<SQL
CREATE DATABASE '$WORK/copy.fdb' USER 'SYSDBA';
SQL
gfix -write async -user SYSDBA "$WORK/copy.fdb"
/usr/bin/time -f "  %e s, peak memory %M kB" "$KVARTA" run --database "$WORK/copy.fdb" "$WORK/full.sql" >/dev/null
isql-fb -x -ch UTF8 -user SYSDBA "$WORK/copy.fdb" > "$WORK/copy.x"
if diff <(grep -v '^/\* CREATE DATABASE' "$WORK/source.x") <(grep -v '^/\* CREATE DATABASE' "$WORK/copy.x") >/dev/null; then
    echo "isql-fb -x of the copy: the same as of the source"
else
    echo "isql-fb -x of the copy DIFFERS from the source:"
    diff <(grep -v '^/\* CREATE DATABASE' "$WORK/source.x") <(grep -v '^/\* CREATE DATABASE' "$WORK/copy.x") | head -20
    exit 1
fi
