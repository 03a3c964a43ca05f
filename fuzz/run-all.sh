#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build on a scratch copy of its seed corpus, each for an equal
# share of a fixed total budget (at least one second each), and prints each target's executions
# and its rate (executions a second).
# Usage: fuzz/run-all.sh BUILD_DIR TOTAL_SECONDS [MIN_RATE]
# Fails when a target finds a crash, a leak or a broken check (the input is kept in
# BUILD_DIR/fuzz-findings/); the committed corpus never grows. With a floor, MIN_RATE or else
# TAVRIN_FUZZ_MIN_RATE, it also fails when a target runs fewer executions a second than that; with
# none, the rates are only printed (a loaded or small machine runs every target slower).
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 BUILD_DIR TOTAL_SECONDS [MIN_RATE]" >&2
  exit 2
fi
build_dir=$1
budget=$2
floor=${3:-${TAVRIN_FUZZ_MIN_RATE:-}}
if [ -n "$floor" ] && ! [[ "$floor" =~ ^[0-9]+$ ]]; then
  echo "$0: the floor must be a whole number of executions a second, not '$floor'" >&2
  exit 2
fi
source_dir=$(cd "$(dirname "$0")" && pwd)

targets=("$source_dir"/*_fuzz.cpp)
seconds=$((budget / ${#targets[@]}))
if [ "$seconds" -lt 1 ]; then seconds=1; fi
echo "== ${#targets[@]} fuzz targets, ${seconds}s each of ${budget}s"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

found=0
failed=0
slow=()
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
    if [ -z "$runs" ]; then
      echo "== $name: executions unknown (no final statistics in its log)"
      continue
    fi
    rate=$((runs / seconds))
    echo "== $name: $runs executions in ${seconds}s, $rate a second"
    if [ -n "$floor" ] && [ "$rate" -lt "$floor" ]; then
      slow+=("$name ($rate)")
    fi
  fi
done

if [ "$found" -eq 0 ]; then
  echo "no fuzz targets found in $build_dir/fuzz" >&2
  exit 1
fi
if [ ${#slow[@]} -gt 0 ]; then
  echo "== below $floor executions a second: ${slow[*]}" >&2
  failed=1
fi
exit "$failed"
