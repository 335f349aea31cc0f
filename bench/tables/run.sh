#!/usr/bin/env bash
# The whole run of the tool (paragraph mode, result written) on documents that begin with a
# table of one row of N cells, one cell holding an insertion: the median time of each and the
# time per cell, for N from 1,000 to 20,000 (flat when each row is looked up once).
#
#   bench/tables/run.sh [RUNS]
#
# Builds a Release tree in build-bench/ beside the sources; documents go to a temporary folder.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
runs="${1:-5}"
build="$here/build-bench"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRABEND_QT=OFF >/dev/null
cmake --build "$build" --target mirabend -j4 >/dev/null
tool="$build/src/app/mirabend"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

sizes=(1000 5000 10000 20000)
for n in "${sizes[@]}"; do
  python3 - "$n" "$work/wide$n.docx" <<'PY'
import sys, zipfile
n, out = int(sys.argv[1]), sys.argv[2]
w = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
def cell(i):
    ins = ('<w:ins w:id="1" w:author="Ann" w:date="2001-12-21T14:05:09Z"><w:r><w:t>new</w:t></w:r></w:ins>'
           if i == n // 2 else '')
    return f'<w:tc><w:tcPr><w:tcW w:w="100" w:type="dxa"/></w:tcPr><w:p><w:r><w:t>c{i}</w:t></w:r>{ins}</w:p></w:tc>'
grid = '<w:gridCol w:w="100"/>' * n
doc = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document {w}><w:body><w:tbl><w:tblPr>'
       f'<w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid>{grid}</w:tblGrid><w:tr>'
       + ''.join(cell(i) for i in range(n)) +
       '</w:tr></w:tbl><w:p><w:r><w:t>After</w:t></w:r></w:p><w:sectPr/></w:body></w:document>')
types = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" '
         'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
        'Target="word/document.xml"/></Relationships>')
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('[Content_Types].xml', types)
    z.writestr('_rels/.rels', rels)
    z.writestr('word/document.xml', doc)
PY
done

args=()
for n in "${sizes[@]}"; do
  args+=(-n "c$n" "$tool --batch --no-open -o '$work/result.docx' '$work/wide$n.docx'")
done
hyperfine --warmup 1 --runs "$runs" --export-json "$work/times.json" --prepare "rm -f '$work/result.docx'" \
  "${args[@]}" >/dev/null
python3 - "$work/times.json" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
first = None
for name, t in r.items():
    n = int(name[1:])
    per = t / n
    first = first or per
    print(f"{n:>6} cells: {t:.3f} s, {per * 1e6:.1f} us per cell (x{per / first:.2f} the first)")
PY
