#!/usr/bin/env bash
# The interpreter's workloads in Tarvel, Lua 5.4 and Python 3, run in turn: for each the
# best of N runs (default 5; INTERP_RUNS=N to change) of the workload itself (the time the
# program measures around it, without start-up or compilation), and the ratios.
#   bench/interp_compare.sh BUILD_DIR
set -uo pipefail
build="${1:-build}"
runs="${INTERP_RUNS:-5}"
here="$(cd "$(dirname "$0")" && pwd)"
tarvel="$build/bin/bench_interp_workloads"
lua="$(command -v lua5.4 || true)"
python="$( [ -x /usr/bin/python3 ] && echo /usr/bin/python3 || command -v python3 || true)"
if [ ! -x "$tarvel" ]; then
  echo "interp_compare: $tarvel is not built"
  exit 0
fi

# One run of a command printing "<seconds> <result>"; the best seconds so far are kept in
# the variable named by $1, the result in $2.
run_into() {
  local best_var="$1" result_var="$2" line seconds
  shift 2
  line="$("$@" 2>/dev/null)" || return 1
  seconds="${line%% *}"
  printf -v "$result_var" '%s' "${line#* }"
  if [ -z "${!best_var}" ] || awk -v a="$seconds" -v b="${!best_var}" 'BEGIN { exit !(a < b) }'; then
    printf -v "$best_var" '%s' "$seconds"
  fi
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }

printf "%-8s %11s %11s %11s %11s %13s  %s\n" workload "Tarvel (s)" "Lua (s)" "Python (s)" "Tarvel/Lua" "Tarvel/Python" check
status=0
for w in fib loop forloop string map textkeys send sendarg empty; do
  # The three run in turn, so that a change in the machine's load meets all of them.
  tb=""; lb=""; pb=""; tr=""; lr="-"; pr="-"; failed=""
  for _ in $(seq "$runs"); do
    run_into tb tr "$tarvel" --run "$here/workloads/$w.orvin" || failed=1
    [ -n "$lua" ] && { run_into lb lr "$lua" "$here/workloads/$w.lua" || failed=1; }
    [ -n "$python" ] && { run_into pb pr "$python" "$here/workloads/$w.py" || failed=1; }
  done
  if [ -n "$failed" ]; then
    echo "$w: a run failed"
    status=1
    continue
  fi
  check="same result"
  if { [ -n "$lua" ] && [ "$tr" != "$lr" ]; } || { [ -n "$python" ] && [ "$tr" != "$pr" ]; }; then
    check="RESULTS DIFFER: $tr / $lr / $pr"
    status=1
  fi
  printf "%-8s %11s %11s %11s %11s %13s  %s\n" "$w" "$tb" "${lb:--}" "${pb:--}" \
    "$(ratio "$tb" "${lb:-0}")" "$(ratio "$tb" "${pb:-0}")" "$check"
done
exit $status
