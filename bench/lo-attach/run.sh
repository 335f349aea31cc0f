#!/usr/bin/env bash
# The attached run (mirabend without FILE, from its start to the result shown in LibreOffice) on
# generated documents of 10, 100 and 1,000 pages (ten revisions a page), with the insertion point
# at the start and at the end, in an office with the extension added, beside LibreOffice's
# own .docx export of the same document and its loading of the result: medians of RUNS runs.
# "beyond" is the time the run takes besides those two office steps.
#
#   bench/lo-attach/run.sh [RUNS [OTHER_MIRABEND]]
#
# With OTHER_MIRABEND (another build's src/app/mirabend, main's say), both programs run in the same
# office, one run of each in turn, a row of figures for each: this tree's is #1.
# Builds a Release tree in build-bench/ beside the sources; documents and the office's profile
# go to a temporary folder.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
runs="${1:-5}"
build="$here/build-bench"
programs="$build/src/app/mirabend${2:+,$2}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRABEND_QT=OFF >/dev/null
cmake --build "$build" --target mirabend mirabend_oxt mirabend_gen_docx mirabend_bench_lo_attach -j4 >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bench/lo-attach/mirabend_bench_lo_attach" "$programs" \
  "$build/src/host/libreoffice/extension/mirabend.oxt" "$build/bench/gen/mirabend_gen_docx" \
  "$work" "$runs" 10 100 1000
