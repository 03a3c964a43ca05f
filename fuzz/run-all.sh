#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build on a scratch copy of its seed corpus, each for an equal
# share of a fixed total budget (at least one second each), and prints each target's executions.
# Usage: fuzz/run-all.sh BUILD_DIR TOTAL_SECONDS
# Fails when a target finds a crash, a leak or a broken check (the input is kept in
# BUILD_DIR/fuzz-findings/); the committed corpus never grows.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR TOTAL_SECONDS" >&2
  exit 2
fi
build_dir=$1
budget=$2
source_dir=$(cd "$(dirname "$0")" && pwd)

targets=("$source_dir"/*_fuzz.cpp)
seconds=$((budget / ${#targets[@]}))
if [ "$seconds" -lt 1 ]; then seconds=1; fi
echo "== ${#targets[@]} fuzz targets, ${seconds}s each of ${budget}s"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

found=0
failed=0
for source in "${targets[@]}"; do
  name=$(basename "$source" .cpp)
  binary=$build_dir/fuzz/$name
  if [ ! -x "$binary" ]; then
    echo "== $name: not built ($binary missing)" >&2
    failed=1
    continue
  fi
  found=1
  corpus=$scratch/$name/corpus
  artifacts=$scratch/$name/artifacts/
  mkdir -p "$corpus" "$artifacts"
  if [ -d "$source_dir/corpus/$name" ]; then
    cp -R "$source_dir/corpus/$name/." "$corpus/"
  fi
  echo "== $name for ${seconds}s"
  if ! "$binary" -max_total_time="$seconds" -artifact_prefix="$artifacts" -print_final_stats=1 \
      "$corpus" >"$scratch/$name/log" 2>&1; then
    tail -n 60 "$scratch/$name/log" >&2
    for artifact in "$artifacts"*; do
      [ -e "$artifact" ] || continue
      echo "-- finding: $(basename "$artifact") (hex below)" >&2
      od -An -tx1 "$artifact" | head -n 20 >&2
      mkdir -p "$build_dir/fuzz-findings"
      cp "$artifact" "$build_dir/fuzz-findings/"
    done
    echo "== $name: FAILED" >&2
    failed=1
  else
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/$name/log" | tail -n 1)
    echo "== $name: ${runs:-unknown} executions in ${seconds}s"
  fi
done

if [ "$found" -eq 0 ]; then
  echo "no fuzz targets found in $build_dir/fuzz" >&2
  exit 1
fi
exit "$failed"
