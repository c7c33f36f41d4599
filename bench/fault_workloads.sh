#!/usr/bin/env bash
# Memory and growth of the engine on shapes that once crashed, grew without bound or ran
# in quadratic time: bench/fault_workloads.sh [BUILD_DIR]
#
# Each workload runs through the command-line host as a whole process; the line shows its
# wall-clock seconds and peak resident memory. Deep releases run with a 1 MiB stack (a
# release by nested destructors would overflow it). The growth workloads run at n and
# 2n: a ratio near 2 is linear time, near 4 quadratic.
set -uo pipefail
build="${1:-build}"
tarvel="$build/bin/tarvel"
if [ ! -x "$tarvel" ]; then
  echo "fault_workloads: no $tarvel (build the tarvel_host target first)"
  exit 0
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0

# Runs the script; prints "seconds peak_kb" (empty when it failed).
measure() {
  /usr/bin/time -o "$work/time" -f "%e %M" "$@" > /dev/null 2> "$work/err" || { echo ""; return; }
  tail -1 "$work/time"
}

# A script file holding the body of Main(; v, w, m, s, t, i) with N replaced.
script() {
  local name="$1" n="$2" body="$3"
  printf 'Main(; v, w, m, s, t, i)\n{\n%s\n  return 0;\n}\n' "${body//N/$n}" > "$work/$name.orvin"
  echo "$work/$name.orvin"
}

line() {
  local label="$1" result="$2"
  if [ -z "$result" ]; then
    printf "%-44s %s\n" "$label" "failed"
    status=1
    return
  fi
  set -- $result
  printf "%-44s %8.2f s %10d KB peak\n" "$label" "$1" "$2"
}

deep_vectors='  v = Vector();
  for (i = 0; i < N; i++) { w = Vector(); w[0] = v; v = w; }
  v = nil;
  w = nil;'
deep_maps='  m = Map();
  for (i = 0; i < N; i++) { w = Map(); w["next"] = m; m = w; }
  m = nil;
  w = nil;'
self_maps='  for (i = 0; i < N; i++) { m = Map(); m["self"] = m; }'
appends='  s = "";
  for (i = 0; i < N; i++) s = s + "x";'
concats='  t = "";
  for (i = 0; i < N; i++) t = StringConcat(t, "y");'
prepends='  v = Vector();
  for (i = 0; i < N; i++) v[0] = i;'

echo "== deep release (1 MiB stack)"
for kind in vectors maps; do
  body="deep_$kind"
  f="$(script "deep_$kind" 1000000 "${!body}")"
  line "1,000,000-deep chain of $kind" "$(ulimit -s 1024; measure "$tarvel" --entry Main "$f")"
done

echo "== cycles of garbage (target: peak below 64 MB)"
f="$(script self_maps 400000 "$self_maps")"
line "400,000 maps that hold themselves" "$(measure "$tarvel" --entry Main "$f")"

echo "== growth (time at 2n / time at n: 2 is linear)"
for shape in appends concats prepends; do
  case "$shape" in
    # Large enough that start-up is a small part of each run.
    prepends) n=1000000 ;;
    *) n=4000000 ;;
  esac
  a="$(measure "$tarvel" --entry Main "$(script "${shape}1" "$n" "${!shape}")")"
  b="$(measure "$tarvel" --entry Main "$(script "${shape}2" "$((2 * n))" "${!shape}")")"
  line "$n $shape" "$a"
  line "$((2 * n)) $shape" "$b"
  if [ -n "$a" ] && [ -n "$b" ]; then
    awk -v a="${a%% *}" -v b="${b%% *}" 'BEGIN { if (a > 0) printf "%-44s %8.2f\n", "  ratio", b / a; }'
  fi
done
exit $status
