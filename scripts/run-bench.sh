#!/usr/bin/env bash
# Runs every benchmark executable (bench/bench_*) of a build directory.
#   scripts/run-bench.sh BUILD_DIR [Google Benchmark flags...]
set -euo pipefail
build=${1:?usage: scripts/run-bench.sh BUILD_DIR [benchmark flags...]}
shift
found=0
for exe in "$build"/bench/bench_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  found=1
  echo "== $(basename "$exe")"
  "$exe" "$@"
done
if [ "$found" = 0 ]; then
  echo "no benchmarks in $build/bench (configure with -DKELVO_BENCH=ON)" >&2
  exit 1
fi
