#!/usr/bin/env bash
# Writing the generated 1,000-page document with 10,000 revisions, as our reader reads it,
# against `pandoc -f docx -t docx` on the same file: medians side by side (hyperfine).
#
#   bench/writer/run.sh [PAGES [REVISIONS]]
#
# Our time for writing is the median of reading and writing less the median of reading alone;
# the whole read-and-write run is shown against pandoc as well. Builds a Release tree in
# build-bench/ beside the sources; the documents go to a temporary folder.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
pages="${1:-1000}"
revisions="${2:-10000}"
build="$here/build-bench"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRABEND_QT=OFF >/dev/null
cmake --build "$build" --target mirabend_gen_docx mirabend_bench_write -j4 >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
doc="$work/generated.docx"
"$build/bench/gen/mirabend_gen_docx" --pages "$pages" --revisions "$revisions" "$doc"
echo "document: $(stat -c %s "$doc") bytes, main part $(unzip -p "$doc" word/document.xml | wc -c) bytes uncompressed"
"$build/bench/writer/mirabend_bench_write" "$doc" "$work/ours.docx"
echo "written: $(stat -c %s "$work/ours.docx") bytes"

hyperfine --warmup 1 --runs 7 --export-json "$work/times.json" \
  -n read "$build/bench/writer/mirabend_bench_write '$doc'" \
  -n read+write "$build/bench/writer/mirabend_bench_write '$doc' '$work/ours.docx'" \
  -n pandoc "pandoc -f docx -t docx '$doc' -o '$work/pandoc.docx'"
python3 - "$work/times.json" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
write = r["read+write"] - r["read"]
print(f"median: read {r['read']:.3f} s, read+write {r['read+write']:.3f} s, pandoc {r['pandoc']:.3f} s")
print(f"writing: {write:.3f} s = 1/{r['pandoc'] / write:.0f} of pandoc (target at most 1/20); "
      f"read+write = 1/{r['pandoc'] / r['read+write']:.0f} of pandoc")
PY
