#!/usr/bin/env bash
# The training runs of the profile-guided host: bench/pgo_train.sh TARVEL
#
# Runs the instrumented host on programs that are NOT the benchmark workloads (a profile
# taken from bench/workloads would flatter exactly the figures it is judged by): the
# examples, the script tests (each in its own sandbox, as ctest runs them) and the
# programs of bench/training, which do what users' scripts do (recursion, loops, sends
# along class chains, vectors, maps under text and integer keys, string building). Each
# run adds its counts to the host's profile folder when it exits. Whether a script test
# passes does not matter here, only what it ran; the run never fails for it.
set -uo pipefail
tarvel="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
ran=0
for example in "$root"/examples/*.orvin; do
  HX_SYSTEM_ACTIONS=record "$tarvel" "$example" > /dev/null 2>&1 < /dev/null
  ran=$((ran + 1))
done
tests="$root/tests/scripts"
for script in "$tests"/*.orvin; do
  name="$(basename "$script" .orvin)"
  # Printing and forms need the Qt build's second host, which this one does not have.
  case "$name" in forms_*) continue ;; esac
  if [ -f "$tests/$name.args" ] && grep -qE -- "--pdf|--printer" "$tests/$name.args"; then continue; fi
  timeout 120 "$tests/run_script.sh" "$tarvel" "$tests" "$name" > /dev/null 2>&1
  ran=$((ran + 1))
done
for program in "$here"/training/*.orvin; do
  if ! "$tarvel" --entry Main "$program" > /dev/null 2>&1 < /dev/null; then
    echo "pgo_train: $program failed" >&2
    exit 1
  fi
  ran=$((ran + 1))
done
echo "pgo_train: $ran training runs"
