#!/usr/bin/env bash
# The command line of tarvel: tests/scripts/cli_cases.sh TARVEL DIR
# Each case: the arguments, the expected exit status and the expected standard error.
set -u
tarvel="$1"
cd "$2" || exit 2
failed=0
check() {
  local expected_status="$1" expected_err="$2"
  shift 2
  local err status
  # Line ends are compared without their CR here; the script tests compare every byte.
  err="$("$tarvel" "$@" 2>&1 >/dev/null < /dev/null | tr -d '\r'; exit "${PIPESTATUS[0]}")"
  status=$?
  if [ "$status" != "$expected_status" ] || [ "$err" != "$expected_err" ]; then
    echo "tarvel $*: exit $status, expected $expected_status"
    echo "  got:      $(printf '%q' "$err")"
    echo "  expected: $(printf '%q' "$expected_err")"
    failed=1
  fi
}
usage="usage: tarvel [--entry NAME] [--console] SCRIPT [ARGS...]"
check 1 "tarvel: cannot open does-not-exist.orvin" does-not-exist.orvin
check 1 "tarvel: cannot open ." .
check 2 "tarvel: no script given
$usage"
check 2 "tarvel: unknown option --bogus
$usage" --bogus entry.orvin
check 2 "tarvel: --entry requires a function name
$usage" --entry
check 2 "[ Function 'Main' ]
tarvel: no function Nope" --entry Nope entry.orvin
check 0 "[ Function 'Main' ]
[ \"Main runs\" ]" --entry=Main entry.orvin extra arguments -x for=the script
# Without a terminal, --console falls back to standard error.
check 0 "[ Function 'Main' ]
[ \"Main runs\" ]" --console --entry Main entry.orvin
exit $failed
