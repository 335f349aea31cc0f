#!/usr/bin/env bash
# Peak memory (maximum resident set size, /usr/bin/time -v) of the whole run in every mode on
# generated documents of 1,000 pages with 1,000 and with 50,000 revisions, and of `-o .pdf` at
# 1,000 and 5,000 pages: one table, one column per build, and the ratio 50,000 / 1,000 of the
# last build (target: at most 1.5 in every mode).
#
#   bench/memory/run.sh GENERATOR TOOL [TOOL...]
#
# GENERATOR is mirabend_gen_docx, each TOOL a mirabend program (main's beside yours, say).
#
# The two 1,000-page documents hold the same text (420,000 words; the one with 50,000 revisions
# some 5% more characters, the text of its moves standing at both places) and about as many
# paragraphs: what grows from one to the other is the revisions, in the source (a mark, an
# attributes object and a run or two each) and in what the run makes of them (a note each, and
# in element mode nearly every paragraph copied).
set -euo pipefail
gen=${1:?usage: run.sh GENERATOR TOOL [TOOL...]}
shift
[[ $# -ge 1 ]] || { echo "usage: run.sh GENERATOR TOOL [TOOL...]" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$gen" --pages 1000 --revisions 1000 "$work/r1000.docx" >/dev/null
"$gen" --pages 1000 --revisions 50000 "$work/r50000.docx" >/dev/null
"$gen" --pages 1000 --revisions 10000 "$work/p1000.docx" >/dev/null
"$gen" --pages 5000 --revisions 50000 "$work/p5000.docx" >/dev/null

peak() {  # peak TOOL SOURCE OUT [OPTIONS...]: MiB
  local tool=$1 src=$2 out=$3
  shift 3
  rm -f "$out"
  /usr/bin/time -v "$tool" --batch --no-open "$@" -o "$out" "$src" 2>&1 >/dev/null |
    awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print int($2 / 1024)}'
}
row() {  # row LABEL SOURCE EXT [OPTIONS...]
  local label=$1 src=$2 ext=$3 line
  shift 3
  line=$(printf '%-34s' "$label")
  for tool in "${tools[@]}"; do line+=$(printf ' %8s' "$(peak "$tool" "$src" "$work/out.$ext" "$@")"); done
  echo "$line"
}
tools=("$@")
header=$(printf '%-34s' "MiB")
for i in "${!tools[@]}"; do header+=$(printf ' %8s' "tool$((i + 1))"); done
echo "$header"
for mode in paragraphs sentences lines pages one-per-revision; do
  opts=(--element "$mode")
  [[ $mode == one-per-revision ]] && opts=(--one-per-revision)
  for n in 1000 50000; do row "$mode, $n revisions" "$work/r$n.docx" docx "${opts[@]}"; done
done
row "-o .pdf, 1,000 pages" "$work/p1000.docx" pdf
row "-o .pdf, 5,000 pages" "$work/p5000.docx" pdf
