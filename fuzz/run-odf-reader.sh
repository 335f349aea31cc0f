#!/usr/bin/env bash
# Builds the ODF reader's fuzz target with clang and runs it for SECONDS (default 60), seeded with
# LibreOffice's .odt of small corpus documents and their content.xml. Findings land in
# fuzz/findings/; copy a minimised one into tests/engine/odf/fuzz_findings/ so that the ordinary
# tests replay it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRABEND_FUZZ=ON \
  -DMIRABEND_SANITIZE=ON -DMIRABEND_QT=OFF -DMIRABEND_BENCH=OFF >/dev/null
cmake --build "$build" --target odf_reader_fuzz -j4
seeds="$(mktemp -d)"
trap 'rm -rf "$seeds"' EXIT
find "$here/tests/corpus" -name '*.docx' -size -60k -exec cp {} "$seeds/" \;
soffice --headless --norestore "-env:UserInstallation=file://$seeds/profile" --convert-to odt --outdir "$seeds" \
  "$seeds"/*.docx >/dev/null 2>&1 || true
rm -rf "$seeds"/*.docx "$seeds/profile"
n=0
for f in "$seeds"/*.odt; do
  n=$((n + 1))
  unzip -p "$f" content.xml > "$seeds/content-$n.xml" 2>/dev/null || true
done
mkdir -p "$here/fuzz/findings"
"$build/fuzz/odf_reader_fuzz" -max_total_time="$seconds" -max_len=262144 -rss_limit_mb=2048 \
  -artifact_prefix="$here/fuzz/findings/" "$seeds"
