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
usage="usage: tarvel [--entry NAME] [--console] [--option NAME[=1]]... [--pdf FILE | --printer NAME] SCRIPT [ARGS...]"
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
# --option defines a switch and a one-argument option; SCRIPT is argument 0.
check 0 "[ Function 'Debug' ]
[ \"../builtins/data/get_property.orvin\" ]
[ \"-MODE\" ]
[ \"quick\" ]
[ \"words\" ]
[ nil ]
[ nil ]
[ nil ]
[ \"quick\" ]
[ \"\" ]
[ nil ]
[ nil ]" --option FAST --option MODE=1 --option SLOW ../builtins/data/get_property.orvin -MODE quick -FAST extra words
check 2 "tarvel: --option takes NAME or NAME=1
$usage" --option X=2 ../builtins/data/get_property.orvin
check 2 "tarvel: --pdf and --printer exclude each other
$usage" --pdf x.pdf --printer p entry.orvin
check 2 "tarvel: --pdf requires a file name
$usage" --pdf

# Pages go into a PDF file (builds with the Qt parts; others say they cannot print).
pdfdir="$(mktemp -d)"
trap 'rm -rf "$pdfdir"' EXIT
out="$("$tarvel" --entry Main --pdf "$pdfdir/out.pdf" entry.orvin 2>&1 < /dev/null)"
status=$?
if printf '%s' "$out" | grep -q "this build has no printing"; then
  [ "$status" = 2 ] || { echo "tarvel --pdf without printing: exit $status, expected 2"; failed=1; }
elif [ "$status" != 0 ] || [ "$(head -c 4 "$pdfdir/out.pdf" 2>/dev/null)" != "%PDF" ]; then
  echo "tarvel --pdf: exit $status, no PDF written: $out"
  failed=1
fi
# Printing runs in tarvel-print beside the host; a host copied away from it says so.
if ! printf '%s' "$out" | grep -q "this build has no printing"; then
  cp "$tarvel" "$pdfdir/tarvel"
  out="$("$pdfdir/tarvel" --entry Main --pdf "$pdfdir/lone.pdf" entry.orvin 2>&1 < /dev/null)"
  status=$?
  if [ "$status" != 2 ] || [ "$out" != "tarvel: cannot start the printing host $pdfdir/tarvel-print: No such file or directory" ]; then
    echo "tarvel --pdf without its printing host: exit $status, expected 2: $out"
    failed=1
  fi
  # Every other run needs no printing host.
  out="$("$pdfdir/tarvel" --entry Main entry.orvin 2>&1 < /dev/null)"
  [ $? = 0 ] || { echo "tarvel without its printing host: $out"; failed=1; }
fi
out="$("$tarvel" --entry Main --printer "no such printer" entry.orvin 2>&1 < /dev/null)"
status=$?
if [ "$status" != 2 ]; then
  echo "tarvel --printer with an unknown printer: exit $status, expected 2: $out"
  failed=1
fi
exit $failed
