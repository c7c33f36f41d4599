#!/usr/bin/env bash
# Runs one script test: tests/scripts/run_script.sh TARVEL DIR NAME
#
# Runs "TARVEL [ARGS] NAME.orvin" in DIR (ARGS from NAME.args when present) and compares
# its standard error byte for byte with NAME.stderr and its exit status with NAME.status
# (0 when absent); standard output must stay empty. With UPDATE=1 the expected files are
# written from the run instead.
set -u
tarvel="$1"
dir="$2"
name="$3"
cd "$dir" || exit 2
args=()
if [ -f "$name.args" ]; then
  read -r -a args < "$name.args"
fi
out="$(mktemp)"
err="$(mktemp)"
trap 'rm -f "$out" "$err"' EXIT
"$tarvel" "${args[@]}" "$name.orvin" > "$out" 2> "$err" < /dev/null
status=$?
if [ "${UPDATE:-0}" = "1" ]; then
  cp "$err" "$name.stderr"
  if [ "$status" -ne 0 ]; then echo "$status" > "$name.status"; else rm -f "$name.status"; fi
  echo "updated $name (exit $status)"
  exit 0
fi
expected_status=0
if [ -f "$name.status" ]; then expected_status="$(cat "$name.status")"; fi
failed=0
if [ "$status" != "$expected_status" ]; then
  echo "$name: exit status $status, expected $expected_status"
  failed=1
fi
if ! cmp -s "$err" "$name.stderr"; then
  echo "$name: standard error differs from $name.stderr:"
  diff <(cat -A "$name.stderr") <(cat -A "$err") | head -40
  failed=1
fi
if [ -s "$out" ]; then
  echo "$name: unexpected standard output:"
  head -20 "$out"
  failed=1
fi
exit $failed
