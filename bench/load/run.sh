#!/usr/bin/env bash
# The tool under load (not run in CI): first RUNS_AT_ONCE runs started together on one source in
# one folder, each without -o, so that all of them choose the next free result name at the same
# time; then SERIAL runs one after another over the corpus documents, in one folder, whose
# results pile up there. Nothing may be lost: every run that ends with status 0 has a result of
# its own, no run fails for want of a name, no temporary file is left. Each run's peak memory
# (/usr/bin/time) is kept: per document, the last runs must not take more than the first ones.
#
#   bench/load/run.sh [BUILD_DIR] [RUNS_AT_ONCE] [SERIAL]     defaults: build 32 1000
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$here/build}"
at_once="${2:-32}"
serial="${3:-1000}"
build="$(cd "$build" && pwd)"
tool="$build/src/app/mirabend"
[ -x "$tool" ] || { echo "no $tool: build first (scripts/build)" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0

# 1. Runs at once on one source.
mkdir "$work/together"
cp "$here/examples/services-agreement.docx" "$work/together/a.docx"
for i in $(seq 1 "$at_once"); do
  (cd "$work/together" && /usr/bin/time -f "%M" -o ".rss$i" "$tool" --batch a.docx >".out$i" 2>".err$i"; echo $? >".rc$i") &
done
wait
made=$(ls "$work/together" | grep -c ' - revisions' || true)
ok=$(cat "$work/together"/.rc* | grep -c '^0$' || true)
failed=$(cat "$work/together"/.err* | grep -c . || true)
left=$(ls -A "$work/together" | grep -Ev '^\.(rss|out|err|rc)[0-9]+$' | grep -c '^\.' || true)
rss=$(cat "$work/together"/.rss* | sort -n | awk '{a[NR]=$1} END {printf "%d / %d / %d MB", a[1]/1024, a[int((NR+1)/2)]/1024, a[NR]/1024}')
echo "$at_once runs at once on one source: $ok ended with a result, $made results in the folder, $failed error lines, $left temporaries left; peak memory min / median / max $rss"
[ "$ok" -eq "$at_once" ] && [ "$made" -eq "$at_once" ] && [ "$left" -eq 0 ] || status=1

# 2. Runs one after another over the corpus, results piling up in one folder.
mkdir "$work/serial"
docs=()
n=0
while IFS= read -r f; do
  n=$((n + 1))
  cp "$f" "$work/serial/doc$n.docx"
  docs+=("doc$n")
done < <(find "$here/tests/corpus" -name '*.docx' -size -2M | sort)
: >"$work/serial.tsv"
for i in $(seq 0 $((serial - 1))); do
  d=${docs[$((i % ${#docs[@]}))]}
  rc=0
  (cd "$work/serial" && /usr/bin/time -f "%M" -o "$work/rss" "$tool" --batch "$d.docx" >"$work/out" 2>"$work/err") || rc=$?
  result=$(sed -n 's/^Result: //p' "$work/out")
  present=0
  [ -n "$result" ] && [ -f "$result" ] && present=1
  printf '%s\t%s\t%s\t%s\t%s\n' "$i" "$d" "$rc" "$present" "$(tail -n 1 "$work/rss")" >>"$work/serial.tsv"
  if [ "$rc" -eq 2 ] && grep -q 'exists' "$work/err"; then echo "run $i ($d): $(cat "$work/err")"; fi
done
python3 - "$work/serial.tsv" "${#docs[@]}" <<'PY'
import sys, statistics
rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[1])]
ndocs = int(sys.argv[2])
by_rc = {}
for r in rows: by_rc[r[2]] = by_rc.get(r[2], 0) + 1
made = sum(1 for r in rows if r[2] == "0")
lost = sum(1 for r in rows if r[2] == "0" and r[3] != "1")
per_doc = {}
for r in rows: per_doc.setdefault(r[1], []).append(int(r[4]))
drift = []
for d, rss in per_doc.items():
    if len(rss) >= 2: drift.append((rss[-1] / rss[0], d, rss[0], rss[-1]))
drift.sort()
rss_all = sorted(int(r[4]) for r in rows)
print(f"{len(rows)} runs one after another over {ndocs} corpus documents: exit statuses {dict(sorted(by_rc.items()))}, "
      f"{made} results made, {lost} lost")
print(f"peak memory per run: min {rss_all[0]//1024} MB, median {statistics.median(rss_all)/1024:.0f} MB, max {rss_all[-1]//1024} MB")
if drift:
    worst = drift[-1]
    print(f"memory of a document's last run against its first: median {statistics.median(x[0] for x in drift):.3f}, "
          f"worst {worst[0]:.3f} ({worst[1]}: {worst[2]//1024} -> {worst[3]//1024} MB)")
    sys.exit(0 if lost == 0 and worst[0] < 1.10 else 1)
sys.exit(0 if lost == 0 else 1)
PY
[ $? -eq 0 ] || status=1
left=$(ls -A "$work/serial" | grep -c '^\.' || true)
echo "temporaries left in the serial folder: $left"
[ "$left" -eq 0 ] || status=1
exit $status
