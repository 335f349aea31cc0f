#!/bin/sh
# Draws the generated 300-page document to PDF with our engine and converts it to PDF with
# LibreOffice, medians of several runs side by side (hyperfine for LibreOffice).
#
#   bench/render/run.sh BUILD_DIR [RUNS]
#
# BUILD_DIR is a Release build with the benchmarks (mirabend_gen_docx, mirabend_render_bench).
set -eu
build=${1:?usage: run.sh BUILD_DIR [RUNS]}
runs=${2:-5}
work=${TMPDIR:-/tmp}/mirabend-render-bench
mkdir -p "$work"
doc="$work/gen-300p.docx"
"$build/bench/gen/mirabend_gen_docx" --pages 300 --revisions 900 --seed 5 "$doc" >/dev/null
ours=$("$build/bench/render/mirabend_render_bench" --runs "$runs" "$doc" "$work/ours.pdf")
echo "$ours"
# LibreOffice: its own profile, warmed once so that the profile is not built inside a timed run.
profile="file://$work/lo-profile"
soffice --headless "-env:UserInstallation=$profile" --convert-to pdf --outdir "$work" "$doc" >/dev/null 2>&1
hyperfine --runs "$runs" --export-json "$work/lo.json" \
  "soffice --headless -env:UserInstallation=$profile --convert-to pdf --outdir $work $doc" >/dev/null
lo_ms=$(python3 -c "import json; print(round(json.load(open('$work/lo.json'))['results'][0]['median']*1000, 1))")
echo "LibreOffice PDF conversion median ms $lo_ms"
echo "LibreOffice pages $(pdfinfo "$work/gen-300p.pdf" | awk '/^Pages:/ {print $2}'), PDF bytes $(stat -c %s "$work/gen-300p.pdf")"
