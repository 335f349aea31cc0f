#!/bin/sh
# Lays out the generated 1,000-page, 10,000-revision document with our engine (on every core the
# process may use, then on one thread) and converts it to PDF with LibreOffice, medians of
# several runs side by side (hyperfine for LibreOffice).
#
#   bench/layout/run.sh BUILD_DIR [RUNS]
#
# BUILD_DIR is a Release build with the benchmarks (mirabend_gen_docx, mirabend_layout_bench).
set -eu
build=${1:?usage: run.sh BUILD_DIR [RUNS]}
runs=${2:-5}
work=${TMPDIR:-/tmp}/mirabend-layout-bench
mkdir -p "$work"
doc="$work/gen-1000p-10k.docx"
"$build/bench/gen/mirabend_gen_docx" --pages 1000 --revisions 10000 "$doc" >/dev/null
ours=$("$build/bench/layout/mirabend_layout_bench" --runs "$runs" "$doc")
echo "$ours"
ours_ms=$(echo "$ours" | awk '/layout median ms/ {print $4}')
one=$("$build/bench/layout/mirabend_layout_bench" --runs "$runs" --jobs 1 "$doc")
one_ms=$(echo "$one" | awk '/layout median ms/ {print $4}')
echo "one thread: layout median ms $one_ms"
# LibreOffice: its own profile, warmed once so that the profile is not built inside a timed run.
profile="file://$work/lo-profile"
soffice --headless "-env:UserInstallation=$profile" --convert-to pdf --outdir "$work" "$doc" >/dev/null 2>&1
hyperfine --runs "$runs" --export-json "$work/lo.json" \
  "soffice --headless -env:UserInstallation=$profile --convert-to pdf --outdir $work $doc" >/dev/null
lo_ms=$(python3 -c "import json; print(round(json.load(open('$work/lo.json'))['results'][0]['median']*1000, 1))")
echo "LibreOffice PDF conversion median ms $lo_ms"
python3 -c "o=$ours_ms; w=$one_ms; l=$lo_ms; print(f'layout / conversion = 1/{l/o:.0f}, one thread 1/{l/w:.0f} (target: at most 1/200)')"
