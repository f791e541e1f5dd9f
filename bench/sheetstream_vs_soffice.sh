#!/usr/bin/env bash
# The reader against LibreOffice on the same workbook: a ROWS x 10 sheet written by our own writer
# (whole numbers, texts, doubles, dates, date-times) is converted to CSV by LibreOffice (en-US,
# cells as shown) and printed as CSV by the reader; the two files must be identical. Prints the
# CPU seconds and peak memory of both (LibreOffice's own children included).
# Usage: bench/sheetstream_vs_soffice.sh [rows]   (BENCH: default build/bench/kvarta_sheetstreambench)
set -euo pipefail
ROWS=${1:-100000}
BENCH=${BENCH:-build/bench/kvarta_sheetstreambench}
WORK=$(mktemp -d /tmp/kvarta-sheet-vs-soffice.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
"$BENCH" write "$ROWS" "$WORK/book.xlsx"

measure() {   # label, command...
    local label=$1; shift
    /usr/bin/time -v "$@" 2>"$WORK/time.txt" >"$WORK/$label.out" || { cat "$WORK/time.txt" >&2; exit 1; }
    local cpu rss wall
    cpu=$(awk -F': ' '/User time|System time/ {s += $2} END {printf "%.2f", s}' "$WORK/time.txt")
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$WORK/time.txt")
    wall=$(awk '/Elapsed \(wall clock\)/ {print $NF}' "$WORK/time.txt")
    printf '%-10s %10s %10s %14s\n' "$label" "$wall" "$cpu" "$rss"
    echo "$cpu" >"$WORK/$label.cpu"
}

printf '%-10s %10s %10s %14s\n' program wall cpu_s peak_rss_kb
measure soffice env LANG=C.UTF-8 LC_ALL=C.UTF-8 soffice "-env:UserInstallation=file://$WORK/profile" --headless \
    --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,true' --outdir "$WORK/lo" "$WORK/book.xlsx"
measure kvarta "$BENCH" csv "$WORK/book.xlsx"
cp "$WORK/kvarta.out" "$WORK/ours.csv"
if cmp -s "$WORK/ours.csv" "$WORK/lo/book.csv"; then
    echo "displayed texts: identical ($(wc -l <"$WORK/ours.csv") lines)"
else
    echo "displayed texts differ:" >&2
    diff "$WORK/ours.csv" "$WORK/lo/book.csv" | head -20 >&2
    exit 1
fi
awk -v a="$(cat "$WORK/kvarta.cpu")" -v b="$(cat "$WORK/soffice.cpu")" 'BEGIN {printf "cpu ratio kvarta/soffice: %.2f\n", a / b}'
