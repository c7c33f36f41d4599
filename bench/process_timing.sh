# Shared by the whole-process benchmarks (tarvel_ratios.sh, tarvel_builds.sh): sourced,
# not run.

# The command run $repeat times back to back: "<cpu ms> <wall ms>" per run, or nothing
# when a run failed. The shell's clock counts whole milliseconds; short programs repeat so
# that a few milliseconds still compare.
repeat=1
measure() {
  local TIMEFORMAT='%3R %3U %3S' out
  out="$( { time for ((k = 0; k < repeat; k++)); do "$@" > /dev/null 2>&1 || exit 1; done; } 2>&1 )" || return 1
  awk -v t="$out" -v n="$repeat" 'BEGIN { split(t, f, " "); printf "%.2f %.2f\n", (f[2] + f[3]) * 1000 / n, f[1] * 1000 / n }'
}

# The median of the numbers given.
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) exit
    if (NR % 2) printf "%.2f", v[(NR + 1) / 2]; else printf "%.2f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
