#!/usr/bin/env bash
# Two tarvel processes meet by name: tests/builtins/kernel/run.sh TARVEL DIR
set -u
tarvel="$1"
cd "$2" || exit 2
# A namespace of this run's own, so that parallel runs never meet.
export HX_KERNEL_NAMESPACE="hx-test-$$-"
failed=0
expect() {
  set -- "$1" "$(printf '%s' "$2" | tr -d '\r')" "$3"
  if [ "$2" != "$3" ]; then
    echo "$1: got $(printf '%q' "$2"), expected $(printf '%q' "$3")"
    failed=1
  fi
}
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
"$tarvel" waiter.orvin 2> "$out" &
waiter=$!
sleep 0.3
setter_err="$("$tarvel" setter.orvin 2>&1 >/dev/null)"
wait "$waiter"
expect setter "$setter_err" $'[ Function \'Debug\' ]\n[ true ]'
expect waiter "$(cat "$out")" $'[ Function \'Debug\' ]\n[ 2 ]'

"$tarvel" owner.orvin 2> "$out" &
owner=$!
sleep 0.3
taker_err="$("$tarvel" taker.orvin 2>&1 >/dev/null)"
wait "$owner"
expect owner "$(cat "$out")" $'[ Function \'Debug\' ]\n[ 2 ]'
expect taker "$taker_err" $'[ Function \'Debug\' ]\n[ 3 ]\n[ true ]'
exit "$failed"
