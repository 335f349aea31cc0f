#!/bin/sh
# The layout comparison in one command: generated documents are made with the benchmark
# generator, then the corpus, the layout set (tests/layout-set, documents of other producers made
# by scripts/make-layout-set) and the generated documents are laid out by the engine and by
# LibreOffice (PDFs are kept in the work directory and reused while the inputs are unchanged).
#
#   tools/layout-compare/compare.sh BUILD_DIR [CORPUS_DIR] [--summary-only]
set -eu
build=${1:?usage: compare.sh BUILD_DIR [CORPUS_DIR] [--summary-only]}
root=$(cd "$(dirname "$0")/../.." && pwd)
corpus=${2:-$root/tests/corpus}
summary=""
[ "${3:-}" = "--summary-only" ] && summary=--summary-only
work=${TMPDIR:-/tmp}/mirabend-layout-compare
mkdir -p "$work/generated"
for size_seed in 5:1 20:2 60:3 150:4 1000:5; do
  pages=${size_seed%:*}
  seed=${size_seed#*:}
  out="$work/generated/gen-${pages}p.docx"
  [ -f "$out" ] || "$build/bench/gen/mirabend_gen_docx" --pages "$pages" --revisions $((pages * 3)) --seed "$seed" "$out" >/dev/null
done
exec "$build/tools/layout-compare/mirabend_layout_compare" --pdf-dir "$work/pdf" $summary \
  --group corpus "$corpus" --group layout-set "$root/tests/layout-set" --group generated "$work/generated"
