#!/usr/bin/env bash
# The whole run of the tool (paragraph mode, result written) on a generated 1,000-page document
# with 10,000 revisions, on four cores and on one (taskset), beside LibreOffice's PDF conversion,
# pandoc's reading of the same file and the parse limit (its main part inflated and parsed, nothing
# else): medians side by side (hyperfine); the run's peak memory (/usr/bin/time -v); and the time
# per revision on documents of the same length with 1,000 and 50,000 revisions.
#
#   bench/run/run.sh [RUNS]
#
# Builds a Release tree in build-bench/ beside the sources; documents go to a temporary folder.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
runs="${1:-5}"
build="$here/build-bench"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRABEND_QT=OFF >/dev/null
cmake --build "$build" --target mirabend mirabend_gen_docx mirabend_bench_parse_limit -j4 >/dev/null
gen="$build/bench/gen/mirabend_gen_docx"
tool="$build/src/app/mirabend"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
doc="$work/generated.docx"
"$gen" --pages 1000 --revisions 10000 "$doc" >/dev/null
echo "document: 1,000 pages, 10,000 revisions, $(stat -c %s "$doc") bytes"
"$tool" --batch --no-open -o "$work/once.docx" "$doc" | tail -1

profile="file://$work/lo-profile"
soffice --headless "-env:UserInstallation=$profile" --convert-to pdf --outdir "$work" "$doc" >/dev/null 2>&1
hyperfine --warmup 1 --runs "$runs" --export-json "$work/times.json" \
  --prepare "rm -f '$work/result.docx'" \
  -n mirabend "taskset -c 0-3 $tool --batch --no-open -o '$work/result.docx' '$doc'" \
  -n "mirabend, one core" "taskset -c 0 $tool --batch --no-open -o '$work/result.docx' '$doc'" \
  -n "parse limit" "taskset -c 0 $build/bench/reader/mirabend_bench_parse_limit '$doc'" \
  -n libreoffice "soffice --headless -env:UserInstallation=$profile --convert-to pdf --outdir '$work' '$doc'" \
  -n pandoc "pandoc --track-changes=all -t native '$doc' -o /dev/null" >/dev/null
python3 - "$work/times.json" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
m, m1, limit, lo, pd = r["mirabend"], r["mirabend, one core"], r["parse limit"], r["libreoffice"], r["pandoc"]
print(f"median: mirabend {m:.3f} s on four cores, {m1:.3f} s on one; parse limit {limit:.3f} s; "
      f"LibreOffice PDF {lo:.3f} s, pandoc read {pd:.3f} s")
print(f"four cores: 1/{lo / m:.0f} of LibreOffice (target at most 1/200), 1/{pd / m:.1f} of pandoc (at most 1/50), "
      f"{m / limit:.1f} times the parse limit (at most 3)")
print(f"one core: 1/{lo / m1:.0f} of LibreOffice (target at most 1/100)")
PY

rm -f "$work/result.docx"
peak_kb=$(/usr/bin/time -v "$tool" --batch --no-open -o "$work/result.docx" "$doc" 2>&1 >/dev/null |
          awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}')
echo "peak memory: $((peak_kb / 1024)) MiB (target at most 250 MB)"

# Time per revision: the same 1,000 pages with 1,000 and with 50,000 revisions.
for n in 1000 50000; do
  "$gen" --pages 1000 --revisions "$n" "$work/r$n.docx" >/dev/null
done
hyperfine --warmup 1 --runs "$runs" --export-json "$work/scale.json" \
  --prepare "rm -f '$work/s.docx'" \
  -n r1000 "$tool --batch --no-open -o '$work/s.docx' '$work/r1000.docx'" \
  -n r50000 "$tool --batch --no-open -o '$work/s.docx' '$work/r50000.docx'" >/dev/null
python3 - "$work/scale.json" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
a, b = r["r1000"] / 1000, r["r50000"] / 50000
print(f"per revision: {a * 1e6:.1f} us at 1,000, {b * 1e6:.1f} us at 50,000: ratio {b / a:.2f} (target at most 1.5)")
marginal = (r["r50000"] - r["r1000"]) / 49000
print(f"marginal cost of a revision between the two: {marginal * 1e6:.1f} us")
PY
