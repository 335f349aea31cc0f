#!/usr/bin/env bash
# Builds the reader's fuzz target with clang and runs it for SECONDS (default 60), seeded with
# the corpus documents. Findings land in fuzz/findings/; copy a minimised one into
# tests/engine/ooxml/fuzz_findings/ so that the ordinary tests replay it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRABEND_FUZZ=ON \
  -DMIRABEND_SANITIZE=ON -DMIRABEND_QT=OFF -DMIRABEND_BENCH=OFF >/dev/null
cmake --build "$build" --target docx_reader_fuzz -j4
seeds="$(mktemp -d)"
trap 'rm -rf "$seeds"' EXIT
find "$here/tests/corpus" -name '*.docx' -size -200k -exec cp {} "$seeds/" \;
n=0
for f in "$here"/tests/corpus/*/*.docx; do
  n=$((n + 1))
  unzip -p "$f" word/document.xml > "$seeds/document-$n.xml" 2>/dev/null || true
done
mkdir -p "$here/fuzz/findings"
"$build/fuzz/docx_reader_fuzz" -max_total_time="$seconds" -max_len=262144 -rss_limit_mb=2048 \
  -artifact_prefix="$here/fuzz/findings/" "$seeds"
