#!/usr/bin/env bash
# A clone of the repository, alone in an empty folder, holds everything its tests need: no
# tracked file reaches outside the clone (../shared, /work/...), every corpus file the manifest
# lists is there with the content the manifest records, the build finds the corpus inside the
# clone, and the reader's suite, built in the clone, passes over it.
#
# usage: fresh_clone.sh SOURCE_DIR
# The clone is of the commit checked out in SOURCE_DIR (what is not committed is not in it).
# MIRABEND_CLONE_JOBS sets the build's parallelism (2 by default). Exits 77 (skipped) when
# SOURCE_DIR is not a git checkout.
set -euo pipefail

source_dir=$1
jobs=${MIRABEND_CLONE_JOBS:-2}
if ! commit=$(git -C "$source_dir" rev-parse --verify --quiet HEAD); then
  echo "fresh_clone: $source_dir is not a git checkout" >&2
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clone=$work/mirabend
git clone --quiet --no-checkout "$source_dir" "$clone"
git -C "$clone" checkout --quiet --detach "$commit"
cd "$clone"
failed=0
fail() {
  echo "fresh_clone: $*" >&2
  failed=1
}

# Paths that only exist beside the developers' checkouts (the corpus's files are data, and this
# script names them to look for them).
if outside=$(git grep -nE '\.\./shared|(^|[^[:alnum:]_./$}-])/work/' -- . ':!tests/corpus' ':!tests/tree/fresh_clone.sh'); then
  fail "tracked files name places outside the clone:"
  echo "$outside" >&2
fi

# The corpus: each file the manifest lists, with the sha256 it records (a pointer file left by
# a large-file extension, or a file never added, fails here).
manifest=tests/corpus/MANIFEST.tsv
if [ ! -f "$manifest" ]; then
  fail "$manifest is not in the clone"
else
  sha_column=$(head -1 "$manifest" | tr '\t' '\n' | grep -nx sha256 | cut -d: -f1 || true)
  listed=0
  while IFS=$'\t' read -r -a row; do
    file=${row[0]}
    [ -n "$file" ] || continue
    listed=$((listed + 1))
    if [ ! -f "tests/corpus/$file" ]; then
      fail "tests/corpus/$file: listed in the manifest, not in the clone"
    elif [ -n "$sha_column" ] && [ -n "${row[sha_column - 1]:-}" ]; then
      actual=$(sha256sum "tests/corpus/$file" | cut -d' ' -f1)
      [ "$actual" = "${row[sha_column - 1]}" ] || fail "tests/corpus/$file: its sha256 is not the manifest's"
    fi
  done < <(tail -n +2 "$manifest")
  [ "$listed" -gt 0 ] || fail "$manifest lists no files"
fi

# The build: configured in the clone, every test's corpus and source folder lie inside it.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRABEND_BENCH=OFF -DMIRABEND_QT=OFF \
  >build.log 2>&1 || { cat build.log >&2; fail "the clone does not configure"; exit 1; }
for name in MIRABEND_CORPUS_DIR MIRABEND_SOURCE_DIR; do
  folders=$(grep -oE -- "-D$name=[^ ]*" build/compile_commands.json | sed -E "s/^-D$name=//" | tr -d '\\"' | sort -u)
  [ -n "$folders" ] || fail "no test is compiled with $name"
  for folder in $folders; do
    case $(realpath -m "$folder")/ in
      "$(realpath "$clone")"/*) ;;
      *) fail "$name is $folder, outside the clone" ;;
    esac
  done
done

# The reader's suite reads every corpus document; built and run in the clone.
if ninja -C build -j "$jobs" ooxml_reader_tests >>build.log 2>&1; then
  build/tests/engine/ooxml/ooxml_reader_tests --gtest_brief=1 || fail "the reader's suite fails in the clone"
else
  tail -40 build.log >&2
  fail "the reader's suite does not build in the clone"
fi

[ "$failed" -eq 0 ] && echo "fresh_clone: a clone of $commit has what its tests need"
exit "$failed"
