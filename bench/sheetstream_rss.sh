#!/usr/bin/env bash
# The workbook reader's peak memory must not grow with the rows: the same 10-column sheet at
# 100 000 and at 1 000 000 rows, as .xlsx (our own writer: inline texts), .xlsx with a shared-strings
# table, .ods and .csv, streamed row by row; prints rows read, seconds and peak RSS of each.
# Usage: bench/sheetstream_rss.sh [rows ...]   (BENCH: the helper, default build/bench/kvarta_sheetstreambench)
set -euo pipefail
BENCH=${BENCH:-build/bench/kvarta_sheetstreambench}
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(100000 1000000)
WORK=$(mktemp -d /tmp/kvarta-sheetstream-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

printf '%-10s %-12s %12s %9s %9s %14s\n' rows format rows_read wall_s cpu_s peak_rss_kb
for n in "${SIZES[@]}"; do
    "$BENCH" write "$n" "$WORK/own-$n.xlsx"
    python3 - "$n" "$WORK" <<'PY'
import sys, zipfile, datetime
n, work = int(sys.argv[1]), sys.argv[2]
base = datetime.date(2000, 1, 1)
def row(i):
    return [i, f"text {i % 5000}", i / 7.0, (base + datetime.timedelta(days=i % 10000)).isoformat(), f"row {i % 1000}",
            -i, i * 1.5, "kod", f"x{i % 97}", i % 1000]
with open(f"{work}/data-{n}.csv", "w", encoding="utf-8") as f:
    for i in range(1, n + 1):
        f.write(";".join(str(v) for v in row(i)) + "\n")
# .xlsx with shared strings (5 000 + 1 000 + 1 + 97 distinct texts)
texts = {}
def sid(s):
    return texts.setdefault(s, len(texts))
M = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
with zipfile.ZipFile(f"{work}/shared-{n}.xlsx", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
    z.writestr("xl/workbook.xml", f'<workbook {M} xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
    z.writestr("xl/_rels/workbook.xml.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
               '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
               '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
    z.writestr("xl/styles.xml", f'<styleSheet {M}><numFmts><numFmt numFmtId="164" formatCode="yyyy.mm.dd"/></numFmts>'
               '<cellXfs><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="4"/></cellXfs></styleSheet>')
    with z.open("xl/worksheets/sheet1.xml", "w") as f:
        f.write(f'<worksheet {M}><dimension ref="A1:J{n}"/><sheetData>'.encode())
        for i in range(1, n + 1):
            v = row(i)
            serial = (datetime.date.fromisoformat(v[3]) - datetime.date(1899, 12, 30)).days
            cells = [f'<c r="A{i}"><v>{v[0]}</v></c>', f'<c r="B{i}" t="s"><v>{sid(v[1])}</v></c>',
                     f'<c r="C{i}" s="2"><v>{v[2]!r}</v></c>', f'<c r="D{i}" s="1"><v>{serial}</v></c>',
                     f'<c r="E{i}" t="s"><v>{sid(v[4])}</v></c>', f'<c r="F{i}"><v>{v[5]}</v></c>',
                     f'<c r="G{i}" s="2"><v>{v[6]!r}</v></c>', f'<c r="H{i}" t="s"><v>{sid(v[7])}</v></c>',
                     f'<c r="I{i}" t="s"><v>{sid(v[8])}</v></c>', f'<c r="J{i}"><v>{v[9]}</v></c>']
            f.write(f'<row r="{i}">{"".join(cells)}</row>'.encode())
        f.write(b'</sheetData></worksheet>')
    z.writestr("xl/sharedStrings.xml", f'<sst {M}>' + "".join(f"<si><t>{s}</t></si>" for s in texts) + "</sst>")
# .ods
O = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
     'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"')
with zipfile.ZipFile(f"{work}/data-{n}.ods", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("mimetype", "application/vnd.oasis.opendocument.spreadsheet")
    with z.open("content.xml", "w") as f:
        f.write(f'<office:document-content {O}><office:body><office:spreadsheet><table:table table:name="S">'.encode())
        for i in range(1, n + 1):
            cells = []
            for v in row(i):
                if isinstance(v, str):
                    cells.append(f'<table:table-cell office:value-type="string"><text:p>{v}</text:p></table:table-cell>')
                else:
                    cells.append(f'<table:table-cell office:value-type="float" office:value="{v!r}"><text:p>{v}</text:p></table:table-cell>')
            f.write(f'<table:table-row>{"".join(cells)}<table:table-cell table:number-columns-repeated="1014"/></table:table-row>'.encode())
        f.write(b'<table:table-row table:number-rows-repeated="48000"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>')
        f.write(b'</table:table></office:spreadsheet></office:body></office:document-content>')
PY
    for f in "own-$n.xlsx" "shared-$n.xlsx" "data-$n.ods" "data-$n.csv"; do
        out=$(/usr/bin/time -v "$BENCH" read "$WORK/$f" 2>"$WORK/time.txt")
        rows=$(echo "$out" | awk '{print $2}')
        secs=$(echo "$out" | awk '{print $NF}')
        rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$WORK/time.txt")
        cpu=$(awk -F': ' '/User time|System time/ {s += $2} END {printf "%.2f", s}' "$WORK/time.txt")
        [ "$rows" = "$n" ] || { echo "$f: read $rows rows, expected $n" >&2; exit 1; }
        printf '%-10s %-12s %12s %9s %9s %14s\n' "$n" "${f%%-*}.${f##*.}" "$rows" "$secs" "$cpu" "$rss"
    done
done
