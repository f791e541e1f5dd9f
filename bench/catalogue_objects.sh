#!/usr/bin/env bash
# The catalogue reads behind the "Objects" tree and completion on a database of TABLES tables
# with 12 columns each (plus a view, a procedure, a trigger and a generator per 100 tables), on
# an embedded Firebird file. Prints the times of kvarta_objectsbench and its peak memory.
#   bench/catalogue_objects.sh [tables]   (OBJECTSBENCH: default build/bench/kvarta_objectsbench)
set -euo pipefail
TABLES=${1:-2000}
OBJECTSBENCH=${OBJECTSBENCH:-build/bench/kvarta_objectsbench}
OBJECTSBENCH=$(cd "$(dirname "$OBJECTSBENCH")" && pwd)/$(basename "$OBJECTSBENCH")
WORK=$(mktemp -d /tmp/kvarta-objects.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
DB=$WORK/objects.fdb

{
    echo "CREATE DATABASE '$DB' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;"
    echo "SET TERM ^;"
    for i in $(seq "$TABLES"); do
        echo "CREATE TABLE T_$i (ID INTEGER NOT NULL PRIMARY KEY, KOD VARCHAR(10), NEV VARCHAR(60), OSSZEG NUMERIC(15,2),"
        echo " DATUM DATE, IDO TIMESTAMP, DB SMALLINT, SULY DOUBLE PRECISION, MEGJ BLOB SUB_TYPE TEXT, JEL CHAR(1),"
        echo " SZAM BIGINT, AKTIV BOOLEAN)^"
        if (( i % 100 == 0 )); then
            echo "CREATE VIEW V_$i AS SELECT ID, NEV FROM T_$i^"
            echo "CREATE GENERATOR G_$i^"
            echo "CREATE TRIGGER TR_$i FOR T_$i BEFORE INSERT AS BEGIN NEW.ID = GEN_ID(G_$i, 1); END^"
            echo "CREATE PROCEDURE P_$i RETURNS (N INTEGER) AS BEGIN N = $i; SUSPEND; END^"
        fi
    done
    echo "SET TERM ;^"
    echo "COMMIT;"
} > "$WORK/schema.sql"
isql-fb -q -i "$WORK/schema.sql" >/dev/null

/usr/bin/time -f "peak memory: %M kB" "$OBJECTSBENCH" "$DB" "T_$TABLES"
