#!/usr/bin/env bash
# The program's start-up: a one-record conversion beside /bin/true, in alternating runs
# (bench-startup): bench/startup.sh BUILD_DIR [OTHER_PROGRAM...]
# Other programs (an earlier build, say) run in the same rounds, for a before and after.
# MERK_BENCH_STARTUP_RUNS (default 300) is the number of rounds; MERK_BENCH_PROGRAM the
# program to measure (default BUILD_DIR/src/app/merkext). bench/whole-program.sh runs it too.
set -euo pipefail

build=$(cd "${1:-build/release}" && pwd)
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${MERK_BENCH_STARTUP_RUNS:-300}
merkext=${MERK_BENCH_PROGRAM:-$build/src/app/merkext}
for tool in "$merkext" "$build/tools/gen-samples" "$build/bench/bench-startup"; do
    if [ ! -x "$tool" ]; then
        echo "startup: $tool is not built" >&2
        exit 1
    fi
done

data=$root/build/bench-data/startup
mkdir -p "$data/out"
[ -f "$data/DBF001.DBF" ] || "$build/tools/gen-samples" --records 1 "$data" >/dev/null
echo "== start-up: one-record conversion, $runs alternating rounds"
"$build/bench/bench-startup" "$runs" "$data/out" "$data/DBF001.DBF" "$merkext" "$@"
