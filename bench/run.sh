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
exit $status
