#!/usr/bin/env bash
# Two or more builds of the command-line host against each other on the interpreter's
# workloads (bench/workloads), to tell whether a compiler or link option pays:
#   bench/tarvel_builds.sh [-r ROUNDS] [-c] [-w "fib loop"] BUILD_DIR BUILD_DIR...
#
# -c counts instructions under callgrind (whole process, steady on a loaded machine; slow).
# Times are CPU milliseconds (user + system) of the whole process, median of ROUNDS paired
# rounds (default 9): each round runs every build's host one right after the other, in an
# order that turns round by round, so that a change in the machine's load meets all of
# them. The last columns give each build's ratio to the first one.
set -uo pipefail
rounds=9
count=0
only=""
while getopts "r:cw:" opt; do
  case "$opt" in
    r) rounds="$OPTARG" ;;
    c) count=1 ;;
    w) only="$OPTARG" ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 2 ] || { echo "usage: $0 [-r ROUNDS] [-c] [-w WORKLOADS] BUILD_DIR BUILD_DIR..."; exit 2; }
here="$(cd "$(dirname "$0")" && pwd)"
builds=("$@")
for b in "${builds[@]}"; do
  [ -x "$b/bin/tarvel" ] || { echo "tarvel_builds: no $b/bin/tarvel"; exit 2; }
done
workloads=()
if [ -n "$only" ]; then
  for w in $only; do workloads+=("$here/workloads/$w.orvin"); done
else
  workloads=("$here"/workloads/*.orvin)
fi

# measure (CPU and wall milliseconds of a run) and median.
source "$here/process_timing.sh"
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    awk '/Collected/ { print $NF }'
}

printf "%-9s" workload
for b in "${builds[@]}"; do printf " %14s" "$(basename "$b")"; done
for b in "${builds[@]:1}"; do printf " %8s" "ratio"; done
echo
status=0
for script in "${workloads[@]}"; do
  name="$(basename "$script" .orvin)"
  if [ "$count" = 1 ]; then
    ir=()
    for b in "${builds[@]}"; do ir+=("$(instructions "$b/bin/tarvel" --entry Main "$script")"); done
    printf "%-9s" "$name Ir"
    for v in "${ir[@]}"; do printf " %14s" "$v"; done
    for v in "${ir[@]:1}"; do awk -v a="$v" -v b="${ir[0]}" 'BEGIN { printf " %8.4f", (b > 0 ? a / b : 0) }'; done
    echo
  fi
  repeat=1
  if m="$(measure "${builds[0]}/bin/tarvel" --entry Main "$script")"; then
    repeat="$(awk -v c="${m%% *}" 'BEGIN { r = int(50 / (c > 1 ? c : 1)); print (r < 1 ? 1 : (r > 20 ? 20 : r)) }')"
  fi
  declare -A times=()
  for ((r = 0; r < rounds; r++)); do
    n=${#builds[@]}
    for ((i = 0; i < n; i++)); do
      j=$(( (i + r) % n ))
      b="${builds[$j]}"
      if m="$(measure "$b/bin/tarvel" --entry Main "$script")"; then
        times[$j]="${times[$j]:-} ${m%% *}"
      else
        echo "$name: $b failed"; status=1
      fi
    done
  done
  med=()
  for ((i = 0; i < ${#builds[@]}; i++)); do med+=("$(median ${times[$i]:-})"); done
  printf "%-9s" "$name ms"
  for v in "${med[@]}"; do printf " %14s" "$v"; done
  for v in "${med[@]:1}"; do awk -v a="$v" -v b="${med[0]}" 'BEGIN { printf " %8.3f", (b > 0 ? a / b : 0) }'; done
  echo
  unset times
done
exit $status
