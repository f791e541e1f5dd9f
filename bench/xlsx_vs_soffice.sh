#!/usr/bin/env bash
# 1 000 000 rows x 10 columns (text, integer, double, date) written as .xlsx by `kvarta export`
# against LibreOffice converting the same data from CSV; prints the time ratio and our peak memory.
# Usage: bench/xlsx_vs_soffice.sh [rows]   (KVARTA: the program, default build/src/app/kvarta)
set -euo pipefail
ROWS=${1:-1000000}
KVARTA=${KVARTA:-build/src/app/kvarta}
WORK=$(mktemp -d /tmp/kvarta-xlsx-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
DB="$WORK/bench.fdb"

# The data: a Firebird file filled by one EXECUTE BLOCK, and the same rows as CSV.
python3 - "$DB" "$ROWS" "$WORK/data.csv" <<'PY'
import sys, subprocess
db, rows, csv = sys.argv[1], int(sys.argv[2]), sys.argv[3]
sql = f"""CREATE DATABASE '{db}' USER 'SYSDBA' PASSWORD 'x' DEFAULT CHARACTER SET UTF8;
CREATE TABLE B (T1 VARCHAR(20), I1 INTEGER, D1 DOUBLE PRECISION, DT1 DATE, T2 VARCHAR(20),
 I2 INTEGER, D2 DOUBLE PRECISION, DT2 DATE, T3 VARCHAR(20), I3 INTEGER);
SET TERM ^;
EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= {rows}) DO BEGIN
 INSERT INTO B VALUES ('text ' || :I, :I, :I / 7.0e0, DATEADD(MOD(:I, 10000) DAY TO DATE '2000-01-01'),
 'row ' || :I, -:I, :I * 1.5e0, DATEADD(MOD(:I, 365) DAY TO DATE '2020-01-01'), 'x' || :I, MOD(:I, 1000));
 I = I + 1; END END^
SET TERM ;^
COMMIT;
"""
subprocess.run(["isql-fb", "-q"], input=sql.encode(), check=True)
import datetime
with open(csv, "w") as f:
    f.write("T1,I1,D1,DT1,T2,I2,D2,DT2,T3,I3\n")
    base1, base2 = datetime.date(2000, 1, 1), datetime.date(2020, 1, 1)
    for i in range(1, rows + 1):
        f.write(f"text {i},{i},{i/7.0!r},{base1 + datetime.timedelta(days=i % 10000)},row {i},{-i},{i*1.5!r},"
                f"{base2 + datetime.timedelta(days=i % 365)},x{i},{i % 1000}\n")
PY

if ! "$KVARTA" export --help >/dev/null 2>&1; then
    echo "kvarta export is not available in $KVARTA" >&2
    exit 2
fi

t0=$(date +%s.%N)
/usr/bin/time -v -o "$WORK/time.txt" "$KVARTA" export --database "$DB" --user SYSDBA \
    --query "SELECT * FROM B" --out "$WORK/ours.xlsx"
t1=$(date +%s.%N)
soffice --headless "-env:UserInstallation=file://$WORK/lo" --convert-to xlsx --outdir "$WORK/lo-out" "$WORK/data.csv" >/dev/null
t2=$(date +%s.%N)

ours=$(echo "$t1 - $t0" | bc -l); lo=$(echo "$t2 - $t1" | bc -l)
peak=$(awk -F: '/Maximum resident/ {gsub(/ /, "", $2); print $2}' "$WORK/time.txt")
printf 'rows: %d\nkvarta export: %.1f s\nsoffice csv->xlsx: %.1f s\nratio (ours/soffice): %.2f\nour peak memory: %s kB\n' \
    "$ROWS" "$ours" "$lo" "$(echo "$ours / $lo" | bc -l)" "$peak"
