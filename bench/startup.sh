#!/usr/bin/env bash
# Start-up of the command-line host against Lua 5.4: bench/startup.sh [BUILD_DIR] [RUNS]
#
# The empty workload (bench/workloads/empty.*: an entry function that returns at once) as
# whole processes, so that what is measured is loading, start-up, compile and teardown:
#  - instructions of the whole process (callgrind, when valgrind is installed), for
#    tarvel and lua5.4;
#  - wall clock from RUNS (default 300) paired runs, tarvel and lua5.4 taking turns so
#    that a change of the machine's load falls on both alike: median and quartiles of each,
#    and the ratio of the medians;
#  - hyperfine's figures for both, when it is installed.
# Below 1 the host starts faster than Lua does.
set -uo pipefail
build="${1:-build}"
runs="${2:-300}"
here="$(cd "$(dirname "$0")" && pwd)"
tarvel="$build/bin/tarvel"
lua="$(command -v lua5.4 || true)"
script="$here/workloads/empty.orvin"
if [ ! -x "$tarvel" ] || [ -z "$lua" ]; then
  echo "startup: needs $tarvel (the tarvel_host target) and lua5.4"
  exit 0
fi
tarvel_cmd=("$tarvel" --entry Main "$script")
lua_cmd=("$lua" "$here/workloads/empty.lua")

if command -v valgrind > /dev/null; then
  count() {
    local out
    out="$(mktemp)"
    valgrind --tool=callgrind --callgrind-out-file="$out" "$@" 2>&1 > /dev/null | awk '/refs:/ { gsub(",", "", $NF); print $NF }'
    rm -f "$out"
  }
  t="$(count "${tarvel_cmd[@]}")"
  l="$(count "${lua_cmd[@]}")"
  awk -v t="$t" -v l="$l" 'BEGIN { printf "instructions  tarvel %.3f M  lua5.4 %.3f M  tarvel/lua %.2f\n", t / 1e6, l / 1e6, t / l }'
fi

python3 - "$runs" "${#tarvel_cmd[@]}" "${tarvel_cmd[@]}" "${lua_cmd[@]}" << 'EOF'
import statistics, subprocess, sys, time
runs = int(sys.argv[1])
n = int(sys.argv[2])
commands = {"tarvel": sys.argv[3:3 + n], "lua5.4": sys.argv[3 + n:]}
times = {name: [] for name in commands}
for i in range(runs + 10):
    # The first runs only warm the caches; each pair starts with the other command.
    order = list(commands) if i % 2 == 0 else list(reversed(list(commands)))
    for name in order:
        start = time.perf_counter_ns()
        subprocess.run(commands[name], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        if i >= 10:
            times[name].append((time.perf_counter_ns() - start) / 1e6)
for name, values in times.items():
    q = statistics.quantiles(values, n=4)
    print(f"wall clock    {name:7s} median {q[1]:.3f} ms  quartiles {q[0]:.3f} .. {q[2]:.3f} ms  ({runs} paired runs)")
ratio = statistics.median(times["tarvel"]) / statistics.median(times["lua5.4"])
print(f"wall clock    tarvel/lua {ratio:.2f}")
EOF

if command -v hyperfine > /dev/null; then
  hyperfine -N --warmup 20 --runs "$runs" --style basic "${tarvel_cmd[*]}" "${lua_cmd[*]}" 2>&1 |
    grep -E "Benchmark|Time|faster|±"
fi
