#!/usr/bin/env bash
# The interpreter's workloads (bench/workloads) as whole processes through the command-line
# host, beside the same workloads in Lua 5.4 and Python 3:
#   bench/tarvel_ratios.sh [BUILD_DIR] [RUNS]
#
# Paired: each round runs a workload's Tarvel, Lua and Python programs one right after the
# other, so that a change in the machine's load meets all three; the median of RUNS rounds
# (default 5) counts. Start-up and, for Tarvel, compiling are included: a program of a
# few milliseconds (the empty one) runs several times back to back per measurement. Times are the
# process's CPU time (user + system), which a busy shared machine disturbs far less than
# wall-clock time; the last column gives the ratio to the faster peer in wall-clock time
# as well. A ratio at or below 1.00 means Tarvel is as fast as the faster peer or faster.
#
# Exit status 1 when a program failed (never because of a ratio).
set -uo pipefail
build="${1:-build}"
runs="${2:-${BENCH_RUNS:-5}}"
here="$(cd "$(dirname "$0")" && pwd)"
tarvel="$build/bin/tarvel"
lua="$(command -v lua5.4 || true)"
python="/usr/bin/python3"
[ -x "$python" ] || python="$(command -v python3 || true)"
if [ ! -x "$tarvel" ]; then
  echo "tarvel_ratios: no $tarvel (build the tarvel_host target first)"
  exit 0
fi
[ -n "$lua" ] || echo "tarvel_ratios: no lua5.4 (scripts/install-deps.sh installs it)"
[ -n "$python" ] || echo "tarvel_ratios: no python3 (scripts/install-deps.sh installs it)"

# measure (CPU and wall milliseconds of a run) and median.
source "$here/process_timing.sh"

ratio() {
  if [ -z "$1" ] || [ -z "$2" ]; then echo "-"; return; fi
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'
}

# The smaller of two numbers, either possibly empty.
faster() {
  if [ -z "$1" ]; then echo "$2"; return; fi
  if [ -z "$2" ]; then echo "$1"; return; fi
  awk -v a="$1" -v b="$2" 'BEGIN { print (a < b ? a : b) }'
}

echo "median of $runs paired rounds; CPU milliseconds (user + system) of the whole process"
printf "%-9s %10s %10s %10s %9s %9s %9s %12s\n" workload tarvel lua5.4 python3 /lua5.4 /python3 /faster "wall/faster"
status=0
above=()
for script in "$here"/workloads/*.orvin; do
  name="$(basename "$script" .orvin)"
  lua_script="$here/workloads/$name.lua"
  python_script="$here/workloads/$name.py"
  tc=(); tw=(); lc=(); lw=(); pc=(); pw=(); failed=""
  # A program of a few milliseconds runs often enough per measurement to fill about 50.
  repeat=1
  if m="$(measure "$tarvel" --entry Main "$script")"; then
    repeat="$(awk -v c="${m%% *}" 'BEGIN { r = int(50 / (c > 1 ? c : 1)); print (r < 1 ? 1 : (r > 20 ? 20 : r)) }')"
  fi
  for ((r = 0; r < runs; r++)); do
    if m="$(measure "$tarvel" --entry Main "$script")"; then
      set -- $m; tc+=("$1"); tw+=("$2")
    else
      failed="tarvel"
    fi
    if [ -n "$lua" ] && [ -f "$lua_script" ]; then
      if m="$(measure "$lua" "$lua_script")"; then set -- $m; lc+=("$1"); lw+=("$2"); else failed="lua5.4"; fi
    fi
    if [ -n "$python" ] && [ -f "$python_script" ]; then
      if m="$(measure "$python" "$python_script")"; then set -- $m; pc+=("$1"); pw+=("$2"); else failed="python3"; fi
    fi
    [ -z "$failed" ] || break
  done
  if [ -n "$failed" ]; then
    printf "%-9s %s\n" "$name" "failed ($failed)"
    status=1
    continue
  fi
  t="$(median "${tc[@]}")"
  l="$( [ ${#lc[@]} -gt 0 ] && median "${lc[@]}")"
  p="$( [ ${#pc[@]} -gt 0 ] && median "${pc[@]}")"
  twm="$(median "${tw[@]}")"
  lwm="$( [ ${#lw[@]} -gt 0 ] && median "${lw[@]}")"
  pwm="$( [ ${#pw[@]} -gt 0 ] && median "${pw[@]}")"
  best="$(ratio "$t" "$(faster "$l" "$p")")"
  printf "%-9s %10s %10s %10s %9s %9s %9s %12s\n" "$name" "$t" "${l:--}" "${p:--}" "$(ratio "$t" "$l")" \
    "$(ratio "$t" "$p")" "$best" "$(ratio "$twm" "$(faster "$lwm" "$pwm")")"
  if [ "$best" != "-" ] && awk -v r="$best" 'BEGIN { exit !(r > 1.0) }'; then above+=("$name"); fi
done
if [ ${#above[@]} -eq 0 ]; then
  echo "every workload at or below the faster peer"
else
  echo "above the faster peer: ${above[*]}"
fi
exit $status
