#!/usr/bin/env bash
# The training runs of the profile-guided host: bench/pgo_train.sh TARVEL [JOBS]
#
# Runs the instrumented host on programs that are NOT the benchmark workloads (a profile
# taken from bench/workloads would flatter exactly the figures it is judged by): the
# examples, the script tests (each in its own sandbox, as ctest runs them) and the
# programs of bench/training, which do what users' scripts do (recursion, loops, sends
# along class chains, vectors, maps under text and integer keys, string building). Each
# run adds its counts to the host's profile folder when it exits. Whether a script test
# passes does not matter here, only what it ran; the run never fails for it. JOBS
# (default 1) runs take turns at once, as ctest runs the script tests; the runtime locks
# each profile file while a run adds its counts.
set -uo pipefail
tarvel="$(realpath "$1")"
jobs="${2:-1}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
ran=0
for example in "$root"/examples/*.orvin; do
  HX_SYSTEM_ACTIONS=record "$tarvel" "$example" > /dev/null 2>&1 < /dev/null
  ran=$((ran + 1))
done
tests="$root/tests/scripts"
names=()
for script in "$tests"/*.orvin; do
  name="$(basename "$script" .orvin)"
  # Printing and forms need the Qt build's second host, which this one does not have.
  case "$name" in forms_*) continue ;; esac
  if [ -f "$tests/$name.args" ] && grep -qE -- "--pdf|--printer" "$tests/$name.args"; then continue; fi
  names+=("$name")
done
printf '%s\n' "${names[@]}" |
  xargs -P "$jobs" -n 1 timeout 120 "$tests/run_script.sh" "$tarvel" "$tests" > /dev/null 2>&1
ran=$((ran + ${#names[@]}))
# These must run to their end: a program that fails trains a path users do not take.
programs=("$here"/training/*.orvin)
if ! printf '%s\n' "${programs[@]}" |
     xargs -P "$jobs" -n 1 sh -c '"$0" --entry Main "$1" > /dev/null 2>&1 < /dev/null || { echo "pgo_train: $1 failed" >&2; exit 1; }' "$tarvel"; then
  exit 1
fi
ran=$((ran + ${#programs[@]}))
echo "pgo_train: $ran training runs"
