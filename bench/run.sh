#!/usr/bin/env bash
# Builds the benchmarks with the "bench" preset and runs them, then prints the listing's time
# against grep's and its peak heap for each file size.
# BUILD_DIR names another build directory (configured with TAVRIN_BENCH=ON) instead of the preset's.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cd "$source_dir"

if [[ -n "${BUILD_DIR:-}" ]]; then
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DTAVRIN_BUILD_TESTS=OFF -DTAVRIN_BENCH=ON >/dev/null
  cmake --build "$BUILD_DIR" --target daily_bench -j4
  build_dir=$BUILD_DIR
else
  cmake --preset bench >/dev/null
  cmake --build --preset bench --target daily_bench
  build_dir=$source_dir/build-bench
fi

json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$build_dir/bench/daily_bench" --benchmark_counters_tabular=true --benchmark_out="$json" \
  --benchmark_out_format=json "$@"

python3 - "$json" <<'PY'
import json, sys
runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("run_type", "iteration") == "iteration"}
print()
for name, listing in runs.items():
    if not name.startswith("BM_ShowDayLines/"):
        continue
    lines = name.split("/")[1]
    grep = runs.get("BM_GrepCount/%s/real_time" % lines)
    ratio = listing["real_time"] / grep["real_time"] if grep else float("nan")
    print("%8s lines: listing %.1f ms, grep -c %.1f ms, ratio %.2f (goal <= 2), peak heap %.1f kB"
          % (lines, listing["real_time"], grep["real_time"] if grep else float("nan"), ratio,
             listing["peak_heap_kB"]))
PY
