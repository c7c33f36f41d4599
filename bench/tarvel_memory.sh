#!/usr/bin/env bash
# The interpreter's memory, as whole processes through the command-line host:
#   bench/tarvel_memory.sh [BUILD_DIR] [BENCH_BUILD_DIR]
# (BENCH_BUILD_DIR, default BUILD_DIR: where bench_interp_workloads is, for a host build
# folder without the benchmarks, such as the profile-guided one)
#
# - Peak resident memory of a script loop of two million string assignments (a new text
#   each time): it must stay below 64 MB.
# - A million calls and a million sends: the peak of the run against the peak of the same
#   script with no iteration (start-up and compile alone), and against two million, so
#   that growth per call would show. Flat means less than 1 MB between them.
# - The bytecode of a few workload functions, and what the interpreter's translated form
#   of the functions that ran costs against their bytecode (bench_interp_workloads
#   --translation).
#
# Exit status 1 when a program failed or a limit was broken.
set -uo pipefail
build="${1:-build}"
bench_build="${2:-$build}"
tarvel="$build/bin/tarvel"
here="$(cd "$(dirname "$0")" && pwd)"
if [ ! -x "$tarvel" ]; then
  echo "tarvel_memory: no $tarvel (build the tarvel_host target first)"
  exit 0
fi
if [ ! -x /usr/bin/time ]; then
  echo "tarvel_memory: no /usr/bin/time (scripts/install-deps.sh installs it)"
  exit 0
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
limit_kb=$((64 * 1024))
flat_kb=1024

# The peak resident set (KB) of a run of the script; empty when it failed.
peak() {
  /usr/bin/time -o "$work/time" -f "%M" "$tarvel" --entry Main "$1" > /dev/null 2> "$work/err" || { echo ""; return; }
  tail -1 "$work/time"
}

# A script file with N replaced by the count.
script() {
  local name="$1" n="$2" text="$3"
  printf '%s\n' "${text//N/$n}" > "$work/$name-$n.orvin"
  echo "$work/$name-$n.orvin"
}

strings='Main(; s, i) {
  for (i = 0; i < N; i++) s = "text " + i;
  return 0;
}'
calls='step(a, b) { return a + b; }
Main(; s, i) {
  s = 0;
  for (i = 0; i < N; i++) s = step(s, 1);
  return s;
}'
sends='class Acc {
  n;
  add(k);
}
Acc::Acc() { n = 0; return this; }
Acc::add(k) { n = n + k; return this; }
Main(; a, i) {
  a = new Acc();
  for (i = 0; i < N; i++) a->add(1);
  return 0;
}'

m="$(peak "$(script strings 2000000 "$strings")")"
if [ -z "$m" ]; then
  printf "%-36s failed\n" "two million string assignments"
  status=1
else
  verdict="below 64 MB"
  if [ "$m" -ge "$limit_kb" ]; then verdict="ABOVE 64 MB"; status=1; fi
  printf "%-36s %8d KB peak  (%s)\n" "two million string assignments" "$m" "$verdict"
fi

flat() {
  local label="$1" text="$2" before after twice
  before="$(peak "$(script "$label" 0 "$text")")"
  after="$(peak "$(script "$label" 1000000 "$text")")"
  twice="$(peak "$(script "$label" 2000000 "$text")")"
  if [ -z "$before" ] || [ -z "$after" ] || [ -z "$twice" ]; then
    printf "%-36s failed\n" "a million $label"
    status=1
    return
  fi
  local growth=$((after - before)) more=$((twice - after)) verdict="flat"
  if [ "$growth" -ge "$flat_kb" ] || [ "$more" -ge "$flat_kb" ]; then verdict="GROWS"; status=1; fi
  printf "%-36s %8d KB before, %d KB after a million, %d KB after two (%+d KB, %+d KB: %s)\n" \
    "a million $label" "$before" "$after" "$twice" "$growth" "$more" "$verdict"
}
flat calls "$calls"
flat sends "$sends"

# The bytecode per function and the translated form against it, per workload.
sizes="$bench_build/bin/bench_interp_workloads"
if [ -x "$sizes" ]; then
  for w in "fib fib Main" "forloop Main" "sendarg Acc::add Main" "textkeys Main"; do
    set -- $w
    name="$1"
    shift
    "$sizes" --translation "$here/workloads/$name.orvin" "$@" | sed "s/^/$name /" || status=1
  done
else
  echo "translated form: $sizes is not built"
fi
exit $status
