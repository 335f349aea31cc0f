#!/usr/bin/env bash
# The result drawn to PDF (-o OUT.pdf) on generated documents of 1,000 pages (10,000 revisions)
# and 5,000 pages (50,000 revisions): median time (hyperfine), peak memory (/usr/bin/time -v)
# and time per page; then the start-up: a one-page run and `--version` alone, and the shared
# libraries `--version` loads.
#
#   bench/pdf/run.sh BUILD_DIR [RUNS]
#
# BUILD_DIR is a Release build with the benchmarks (mirabend, mirabend_gen_docx). Pin the
# cores with taskset to measure on fewer (taskset -c 0-3 bench/pdf/run.sh build 5).
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR [RUNS]}
runs=${2:-5}
tool="$build/src/app/mirabend"
gen="$build/bench/gen/mirabend_gen_docx"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$gen" --pages 1000 --revisions 10000 "$work/p1000.docx" >/dev/null
"$gen" --pages 5000 --revisions 50000 "$work/p5000.docx" >/dev/null
"$gen" --pages 1 --revisions 5 "$work/p1.docx" >/dev/null

peak() {  # peak memory in MiB of the run writing $2 from $1
  rm -f "$2"
  /usr/bin/time -v "$tool" --batch --no-open -o "$2" "$1" 2>&1 >/dev/null |
    awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print int($2 / 1024)}'
}
hyperfine --warmup 1 --runs "$runs" --export-json "$work/pdf.json" --prepare "rm -f '$work/o.pdf'" \
  -n p1000 "$tool --batch --no-open -o '$work/o.pdf' '$work/p1000.docx'" \
  -n p5000 "$tool --batch --no-open -o '$work/o.pdf' '$work/p5000.docx'" >/dev/null
m1=$(peak "$work/p1000.docx" "$work/o.pdf")
pages1=$(pdfinfo "$work/o.pdf" | awk '/^Pages:/ {print $2}')
m5=$(peak "$work/p5000.docx" "$work/o.pdf")
pages5=$(pdfinfo "$work/o.pdf" | awk '/^Pages:/ {print $2}')
python3 - "$work/pdf.json" "$m1" "$m5" "$pages1" "$pages5" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
m1, m5, n1, n5 = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
print(f"-o .pdf, 1,000 pages: {r['p1000']:.3f} s, {m1} MiB, {n1} pages drawn (target 1.5 s, 200 MB)")
print(f"-o .pdf, 5,000 pages: {r['p5000']:.3f} s, {m5} MiB, {n5} pages drawn (target 250 MB)")
a, b = r["p1000"] / n1, r["p5000"] / n5
print(f"time per page drawn: {a * 1e3:.2f} ms at 1,000, {b * 1e3:.2f} ms at 5,000: ratio {b / a:.2f} (target 1.1)")
PY

hyperfine -N --warmup 3 --runs 30 --export-json "$work/start.json" --prepare "rm -f '$work/one.docx'" \
  -n one-page "$tool --batch --no-open -o '$work/one.docx' '$work/p1.docx'" \
  -n version "$tool --version" >/dev/null
python3 - "$work/start.json" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
print(f"one-page run {r['one-page'] * 1e3:.1f} ms (target 15 ms); --version {r['version'] * 1e3:.1f} ms")
PY
echo "shared libraries loaded by --version: $(LD_DEBUG=libs "$tool" --version 2>&1 | grep -c 'calling init:')"
