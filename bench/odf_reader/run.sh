#!/usr/bin/env bash
# Reading the .odt of the generated 1,000-page document (10,000 revisions; LibreOffice converts
# the generator's .docx): our reader against LibreOffice's load of the same file, medians side by
# side (hyperfine). LibreOffice's figure is a headless conversion of the .odt to plain text on a
# private profile made beforehand: start, load, a text export that costs little, exit.
#
#   bench/odf_reader/run.sh [PAGES [REVISIONS]]
#
# Builds a Release tree in build-bench/ beside the sources; the documents go to a temporary folder.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
pages="${1:-1000}"
revisions="${2:-10000}"
build="$here/build-bench"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRABEND_QT=OFF >/dev/null
cmake --build "$build" --target mirabend_gen_docx mirabend_bench_read_odt -j4 >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
profile="file://$work/profile"
"$build/bench/gen/mirabend_gen_docx" --pages "$pages" --revisions "$revisions" "$work/generated.docx"
soffice --headless --norestore "-env:UserInstallation=$profile" --convert-to odt --outdir "$work" \
  "$work/generated.docx" >/dev/null 2>&1
doc="$work/generated.odt"
echo "document: $(stat -c %s "$doc") bytes, content.xml $(unzip -p "$doc" content.xml | wc -c) bytes uncompressed"
"$build/bench/odf_reader/mirabend_bench_read_odt" "$doc"

hyperfine --warmup 1 --runs 5 --export-json "$work/times.json" \
  -n mirabend "$build/bench/odf_reader/mirabend_bench_read_odt '$doc'" \
  -n libreoffice "soffice --headless --norestore '-env:UserInstallation=$profile' --convert-to txt:Text --outdir '$work/txt' '$doc'"
python3 - "$work/times.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
ours, theirs = r["mirabend"]["median"], r["libreoffice"]["median"]
print(f"median: mirabend {ours:.3f} s, LibreOffice {theirs:.3f} s, ratio 1/{theirs / ours:.0f} (target at most 1/50)")
PY
