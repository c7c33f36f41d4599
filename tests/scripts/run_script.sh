#!/usr/bin/env bash
# Runs one script test: tests/scripts/run_script.sh TARVEL DIR NAME
#
# Runs "TARVEL [ARGS] NAME.orvin" in a fresh temporary copy of DIR (ARGS from NAME.args
# when present), so that a script may write files beside itself under the same relative
# names without touching the source tree; the copy is removed afterwards. The folders
# beside DIR are linked beside the copy, so that relative names of test data
# ("../builtins/data/...") still reach it. Compares its
# standard error byte for byte with NAME.stderr and its exit status with NAME.status (0
# when absent); standard output must stay empty. With UPDATE=1 the expected files in DIR
# are written from the run instead.
#
# Fixtures: NAME.before, when present, runs with bash in the copy before the script (to
# make databases with sqlite3, say); NAME.after runs there after it, and what it prints
# is compared too, after a line "--- after ---" at the end of the standard error. Each
# run has an ODBC configuration folder of its own ($ODBCSYSINI, also the user's
# odbc.ini), which a NAME.before may fill with drivers and data sources.
set -u
tarvel="$1"
dir="$(cd "$2" && pwd)" || exit 2
name="$3"
work="$(mktemp -d)"
cleanup() { rm -rf "$work" "${out:-}" "${err:-}"; }
trap cleanup EXIT
here="$work/$(basename "$dir")"
cp -R "$dir" "$here" || exit 2
for sibling in "$(dirname "$dir")"/*; do
  [ "$sibling" = "$dir" ] || ln -s "$sibling" "$work/$(basename "$sibling")"
done
cd "$here" || exit 2
# A runtime directory of the run's own, so that what a library says about a missing one
# never reaches the compared output.
export XDG_RUNTIME_DIR="$work/.xdg-runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR" || exit 2
# The registry store and the Windows folder stand-in of the run's own, so that no test
# touches the user's.
export HX_REGISTRY_STORE="$work/.registry/registry.db"
export HX_WINDOWS_FOLDER="$work/.windows"
# No script test restarts the machine or opens a window: system actions are recorded.
export HX_SYSTEM_ACTIONS=record
# Forms are shown only to the form test hook (offscreen); every other script finds no
# display, whatever the calling shell has.
if [ -z "${HX_TARVEL_FORM_HOOK:-}" ]; then unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM; fi
# Fixtures that start a second process of the host find it here.
export TARVEL="$tarvel"
mkdir -p "$work/.registry" "$HX_WINDOWS_FOLDER/system" || exit 2
export ODBCSYSINI="$work/.odbc"
export ODBCINI="$ODBCSYSINI/odbc.ini"
mkdir "$ODBCSYSINI" && touch "$ODBCSYSINI/odbcinst.ini" "$ODBCINI" || exit 2
if [ -f "$name.before" ]; then
  if ! bash "$name.before" > "$work/.before.log" 2>&1; then
    echo "$name: $name.before failed:"
    cat "$work/.before.log"
    exit 1
  fi
fi
args=()
if [ -f "$name.args" ]; then
  read -r -a args < "$name.args"
fi
out="$(mktemp)"
err="$(mktemp)"
"$tarvel" "${args[@]}" "$name.orvin" > "$out" 2> "$err" < /dev/null
status=$?
if [ -f "$name.after" ]; then
  echo "--- after ---" >> "$err"
  bash "$name.after" >> "$err" 2>&1
fi
if [ "${UPDATE:-0}" = "1" ]; then
  cp "$err" "$dir/$name.stderr"
  if [ "$status" -ne 0 ]; then echo "$status" > "$dir/$name.status"; else rm -f "$dir/$name.status"; fi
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
