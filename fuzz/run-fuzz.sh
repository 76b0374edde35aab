#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a number of inputs each.
#   fuzz/run-fuzz.sh BUILD_DIR [RUNS] [extra libFuzzer flags...]
# The growing corpus lives in BUILD_DIR/fuzz-corpus/<target>, findings in
# BUILD_DIR/fuzz-findings/. Exits non-zero when any target found something.
set -u
build=${1:?usage: fuzz/run-fuzz.sh BUILD_DIR [RUNS] [flags...]}
runs=${2:-1000000}
shift $(( $# >= 2 ? 2 : 1 ))
here=$(cd "$(dirname "$0")" && pwd)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
mkdir -p "$build/fuzz-findings"
status=0
for exe in "$build"/fuzz/fuzz_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  name=$(basename "$exe")
  corpus="$build/fuzz-corpus/$name"
  mkdir -p "$corpus"
  dict=()
  [ -f "$here/${name#fuzz_}.dict" ] && dict=(-dict="$here/${name#fuzz_}.dict")
  seeds=()
  [ -d "$here/seeds/$name" ] && seeds=("$here/seeds/$name")
  echo "== $name: $runs runs"
  if "$exe" -runs="$runs" -print_final_stats=1 -artifact_prefix="$build/fuzz-findings/$name-" \
       "${dict[@]}" "$@" "$corpus" "${seeds[@]}" >"$build/fuzz-findings/$name.log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^Done' "$build/fuzz-findings/$name.log"
  else
    status=1
    echo "!! $name found something; see $build/fuzz-findings/$name.log"
    tail -n 30 "$build/fuzz-findings/$name.log"
  fi
done
exit $status
