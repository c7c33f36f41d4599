#!/usr/bin/env bash
# Runs every benchmark of a build: bench/run.sh BUILD_DIR (default: build).
# BENCH_TARVEL_BUILD names another build folder whose command-line host the whole-process
# figures measure (`make bench` sets it to the profile-guided build, build-pgo); the
# in-process benchmarks always come from BUILD_DIR.
#
# The interpreter's figures come first: its workloads as whole processes against Lua 5.4
# and Python 3 (paired rounds, BENCH_RUNS of them, default 5) and its memory; then the
# same workloads in process, the Google Benchmark programs and the engine's fault
# workloads.
set -euo pipefail
build="${1:-build}"
host_build="${BENCH_TARVEL_BUILD:-$build}"
here="$(dirname "$0")"
status=0
# The interpreter's workloads through the command-line host, with the ratios to Lua 5.4,
# Python 3 and the faster of the two.
if [ -x "$host_build/bin/tarvel" ]; then
  echo "== tarvel workloads against Lua 5.4 and Python 3 (whole processes, $host_build/bin/tarvel)"
  "$here/tarvel_ratios.sh" "$host_build" || status=1
  echo "== tarvel memory (peak resident set of whole processes)"
  "$here/tarvel_memory.sh" "$host_build" "$build" || status=1
  # The host's start-up (the empty workload) against Lua 5.4: instructions and wall clock.
  echo "== tarvel start-up"
  "$here/startup.sh" "$host_build" || status=1
elif [ "$host_build" != "$build" ]; then
  echo "bench: no $host_build/bin/tarvel"
  status=1
fi
# The interpreter's workloads run in process (the workload's own time), beside Lua 5.4
# and Python 3, with the ratios.
echo "== interpreter workloads in process: Tarvel, Lua 5.4, Python 3"
"$here/interp_compare.sh" "$build" || status=1
shopt -s nullglob
for bench in "$build"/bin/bench_*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" || status=1
done
# The engine's memory and growth on deep structures, cycles, appends and prepends.
if [ -x "$build/bin/tarvel" ]; then
  echo "== engine fault workloads"
  "$here/fault_workloads.sh" "$build" || status=1
fi
exit $status
