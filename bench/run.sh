#!/usr/bin/env bash
# Runs every benchmark of a build: bench/run.sh BUILD_DIR (default: build).
set -euo pipefail
build="${1:-build}"
shopt -s nullglob
benches=("$build"/bin/bench_*)
if [ ${#benches[@]} -eq 0 ]; then
  echo "no benchmarks in $build/bin"
  exit 0
fi
status=0
for bench in "${benches[@]}"; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" || status=1
done
# The interpreter's workloads run in process (the workload's own time), beside Lua 5.4
# and Python 3, with the ratios.
echo "== interpreter workloads: Tarvel, Lua 5.4, Python 3"
"$(dirname "$0")/interp_compare.sh" "$build" || status=1
# The interpreter's workloads through the command-line host, with the Lua 5.4 and
# Python 3 ratios.
if [ -x "$build/bin/tarvel" ]; then
  echo "== tarvel workloads"
  "$(dirname "$0")/tarvel_ratios.sh" "$build" || status=1
fi
# The host's start-up (the empty workload) against Lua 5.4: instructions and wall clock.
if [ -x "$build/bin/tarvel" ]; then
  echo "== tarvel start-up"
  "$(dirname "$0")/startup.sh" "$build" || status=1
fi
# The engine's memory and growth on deep structures, cycles, appends and prepends.
if [ -x "$build/bin/tarvel" ]; then
  echo "== engine fault workloads"
  "$(dirname "$0")/fault_workloads.sh" "$build" || status=1
fi
exit $status
