#!/usr/bin/env bash
# The start of a run: `--version` alone and a one-page run to .docx (5 revisions) and to .pdf,
# the build's tool beside a baseline tool (main's build) when one is given: medians of RUNS runs
# (hyperfine, both pinned to the same four cores), the ratio of the medians and the CPU time of a
# run; the page faults of a run (/usr/bin/time) and the shared libraries it loads (the loader's
# own account).
#
#   bench/start/run.sh BUILD_DIR [BASELINE_TOOL] [RUNS]
#
# BUILD_DIR is a Release build with the benchmarks (mirabend, mirabend_gen_docx). The results go
# to a temporary folder: set TMPDIR to measure on another file system (a result is synced to
# its disk before it takes its name, which on a busy disk costs milliseconds of its own).
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR [BASELINE_TOOL] [RUNS]}
baseline=${2:-}
runs=${3:-40}
tool="$build/src/app/mirabend"
gen="$build/bench/gen/mirabend_gen_docx"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$gen" --pages 1 --revisions 5 --seed 1 "$work/p1.docx" >/dev/null 2>&1
pin=()
if command -v taskset >/dev/null && taskset -c 0-3 true 2>/dev/null; then pin=(taskset -c 0-3); fi

names=(tool)
tools=("$tool")
if [ -n "$baseline" ]; then
  names+=(baseline)
  tools+=("$baseline")
fi
commands=()  # each measure of the two side by side, so that a change of load hits both
for i in "${!tools[@]}"; do commands+=(-n "${names[$i]} --version" "${tools[$i]} --version"); done
for i in "${!tools[@]}"; do
  commands+=(-n "${names[$i]} one page" "${tools[$i]} --batch --no-open -o $work/one.docx $work/p1.docx")
done
for i in "${!tools[@]}"; do
  commands+=(-n "${names[$i]} one page to pdf" "${tools[$i]} --batch --no-open -o $work/one.pdf $work/p1.docx")
done
"${pin[@]}" hyperfine -N --warmup 5 --runs "$runs" --export-json "$work/start.json" \
  --prepare "rm -f $work/one.docx $work/one.pdf" "${commands[@]}" >/dev/null 2>"$work/hyperfine.log" ||
  { cat "$work/hyperfine.log" >&2; exit 1; }

faults() {  # minor page faults of one run of "$@"
  rm -f "$work/one.docx" "$work/one.pdf"
  /usr/bin/time -f '%R' "$@" 2>&1 >/dev/null | tail -n 1 | awk '{printf "%d page faults", $1}'
}
libraries() {  # the shared libraries a run of "$@" loads, and whether cairo is among them
  rm -f "$work/one.docx" "$work/one.pdf"
  LD_DEBUG=libs "$@" 2>&1 >/dev/null | awk '/calling init:/ {n++; if ($0 ~ /libcairo/) c = 1}
    END {printf "%d libraries%s", n, c ? " (cairo among them)" : ""}'
}
for i in "${!tools[@]}"; do
  t=${tools[$i]}
  echo "${names[$i]}: $t"
  echo "  --version: $(faults "$t" --version), $(libraries "$t" --version)"
  echo "  one page to .docx: $(faults "$t" --batch --no-open -o "$work/one.docx" "$work/p1.docx"), $(libraries "$t" --batch --no-open -o "$work/one.docx" "$work/p1.docx")"
  echo "  one page to .pdf: $(faults "$t" --batch --no-open -o "$work/one.pdf" "$work/p1.docx"), $(libraries "$t" --batch --no-open -o "$work/one.pdf" "$work/p1.docx")"
done
python3 - "$work/start.json" "${names[@]}" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
r = {x["command"]: x["median"] for x in results}
cpu = {x["command"]: x["user"] + x["system"] for x in results}
names = sys.argv[2:]
for what, target in (("--version", None), ("one page", 15), ("one page to pdf", None)):
    line = ", ".join(f"{n} {r[f'{n} {what}'] * 1e3:.1f} ms (CPU {cpu[f'{n} {what}'] * 1e3:.1f})" for n in names)
    if len(names) == 2:
        line += f": ratio {r[f'tool {what}'] / r[f'baseline {what}']:.2f}"
    if target:
        line += f" (target at most {target} ms)"
    print(f"median {what}: {line}")
PY
