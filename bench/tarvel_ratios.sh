#!/usr/bin/env bash
# The interpreter's workloads (bench/workloads) run through the command-line host, beside
# the same workloads in Lua 5.4 and Python 3: bench/tarvel_ratios.sh [BUILD_DIR] [RUNS]
#
# Each program runs as a whole process (start-up and, for Tarvel, compiling included);
# the best wall-clock time of RUNS runs (default 3) counts. Prints one line per workload
# with the three times and the ratios Tarvel/Lua and Tarvel/Python (below 1: Tarvel is
# faster).
set -uo pipefail
build="${1:-build}"
runs="${2:-3}"
here="$(cd "$(dirname "$0")" && pwd)"
tarvel="$build/bin/tarvel"
lua="$(command -v lua5.4 || true)"
python="/usr/bin/python3"
[ -x "$python" ] || python="$(command -v python3 || true)"
if [ ! -x "$tarvel" ]; then
  echo "tarvel_ratios: no $tarvel (build the tarvel_host target first)"
  exit 0
fi

# The best wall-clock seconds of the command over the runs; empty when it failed.
best_time() {
  local best="" start end elapsed i
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    if ! "$@" > /dev/null 2>&1; then
      echo ""
      return
    fi
    end=$(date +%s%N)
    elapsed=$((end - start))
    if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.3f", ns / 1e9 }'
}

ratio() {
  if [ -z "$1" ] || [ -z "$2" ]; then echo "-"; return; fi
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'
}

printf "%-8s %10s %10s %10s %12s %15s\n" workload tarvel lua5.4 python3 tarvel/lua tarvel/python
status=0
for script in "$here"/workloads/*.orvin; do
  name="$(basename "$script" .orvin)"
  t="$(best_time "$tarvel" --entry Main "$script")"
  [ -n "$t" ] || status=1
  l=""
  p=""
  [ -n "$lua" ] && [ -f "$here/workloads/$name.lua" ] && l="$(best_time "$lua" "$here/workloads/$name.lua")"
  [ -n "$python" ] && [ -f "$here/workloads/$name.py" ] && p="$(best_time "$python" "$here/workloads/$name.py")"
  printf "%-8s %10s %10s %10s %12s %15s\n" "$name" "${t:-failed}" "${l:--}" "${p:--}" "$(ratio "$t" "$l")" "$(ratio "$t" "$p")"
done
exit $status
