#!/usr/bin/env bash
# Runs two builds of the tool over the same documents, with the clock frozen, and compares the
# results byte for byte: every .docx of tests/corpus in paragraph mode to .docx, and generated
# documents in every mode (paragraphs, sentences, lines, pages, --one-per-revision) to .docx
# and to .pdf. A change that should leave the results alone (sharing, memory, speed) must pass.
#
#   tools/same-output/compare.sh BEFORE_TOOL AFTER_TOOL [GENERATOR]
#
# BEFORE_TOOL and AFTER_TOOL are mirabend programs; GENERATOR is mirabend_gen_docx (default:
# the one beside AFTER_TOOL's build). Needs faketime (package faketime). Prints one line per
# difference and a summary; exits 1 when any result differs.
set -euo pipefail
before=${1:?usage: compare.sh BEFORE_TOOL AFTER_TOOL [GENERATOR]}
after=${2:?usage: compare.sh BEFORE_TOOL AFTER_TOOL [GENERATOR]}
here="$(cd "$(dirname "$0")/../.." && pwd)"
gen=${3:-"$(dirname "$after")/../../bench/gen/mirabend_gen_docx"}
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/before" "$work/after"
frozen=(faketime -f '2026-01-01 12:00:00')
compared=0
differ=0

# run TOOL OUT SOURCE [OPTIONS...]: the tool's result, or a file naming its exit status.
run() {
  local tool=$1 out=$2 src=$3
  shift 3
  rm -f "$out"
  if ! "${frozen[@]}" "$tool" --batch --no-open --jobs 4 "$@" -o "$out" "$src" >/dev/null 2>&1; then
    [[ -e "$out" ]] || echo "exit $?" >"$out"
  fi
}

check() {  # check NAME SOURCE EXT [OPTIONS...]
  local name=$1 src=$2 ext=$3
  shift 3
  # One file name for both: a PDF carries its name as its title.
  run "$before" "$work/before/result.$ext" "$src" "$@"
  run "$after" "$work/after/result.$ext" "$src" "$@"
  compared=$((compared + 1))
  if ! cmp -s "$work/before/result.$ext" "$work/after/result.$ext"; then
    differ=$((differ + 1))
    echo "differs: $name ($ext ${*:-paragraphs})"
  fi
}

while IFS= read -r -d '' doc; do
  check "${doc#"$here/"}" "$doc" docx
done < <(find "$here/tests/corpus" -name '*.docx' -print0 | sort -z)

"$gen" --pages 100 --revisions 1000 --seed 7 "$work/g100.docx" >/dev/null
"$gen" --pages 300 --revisions 6000 --seed 11 "$work/g300.docx" >/dev/null
for doc in "$work/g100.docx" "$work/g300.docx"; do
  for mode in paragraphs sentences lines pages; do
    for ext in docx pdf; do check "$(basename "$doc")" "$doc" "$ext" --element "$mode"; done
  done
  for ext in docx pdf; do check "$(basename "$doc")" "$doc" "$ext" --one-per-revision; done
done
echo "$compared results compared, $differ differ"
[[ $differ -eq 0 ]]
