#!/usr/bin/env bash
# Reading a generated 1,000-page document with 10,000 revisions: our reader against
# `pandoc --track-changes=all -t native`, medians side by side (hyperfine), and our peak memory
# against the size of the uncompressed main part (/usr/bin/time -v).
#
#   bench/reader/run.sh [PAGES [REVISIONS]]
#
# Builds a Release tree in build-bench/ beside the sources; the document goes to a temporary folder.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
pages="${1:-1000}"
revisions="${2:-10000}"
build="$here/build-bench"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRABEND_QT=OFF >/dev/null
cmake --build "$build" --target mirabend_gen_docx mirabend_bench_read -j4 >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
doc="$work/generated.docx"
"$build/bench/gen/mirabend_gen_docx" --pages "$pages" --revisions "$revisions" "$doc"
main_bytes=$(unzip -p "$doc" word/document.xml | wc -c)
echo "document: $(stat -c %s "$doc") bytes, main part $main_bytes bytes uncompressed"
"$build/bench/reader/mirabend_bench_read" "$doc"

hyperfine --warmup 1 --runs 5 --export-json "$work/times.json" \
  -n mirabend "$build/bench/reader/mirabend_bench_read '$doc'" \
  -n pandoc "pandoc --track-changes=all -t native '$doc' -o /dev/null"
python3 - "$work/times.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
ours, theirs = r["mirabend"]["median"], r["pandoc"]["median"]
print(f"median: mirabend {ours:.3f} s, pandoc {theirs:.3f} s, ratio 1/{theirs / ours:.0f} (target at most 1/50)")
PY

peak_kb=$(/usr/bin/time -v "$build/bench/reader/mirabend_bench_read" "$doc" 2>&1 >/dev/null |
          awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}')
python3 - "$peak_kb" "$main_bytes" <<'PY'
import sys
peak, main = int(sys.argv[1]) * 1024, int(sys.argv[2])
print(f"peak memory: {peak / 2**20:.1f} MiB = {peak / main:.2f} x the main part (target at most 5x)")
PY
