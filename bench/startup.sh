#!/usr/bin/env bash
# Start-up of the command-line host against Lua 5.4: bench/startup.sh [BUILD_DIR] [RUNS]
#
# The empty workload (bench/workloads/empty.*: an entry function that returns at once) as
# whole processes, so that what is measured is loading, start-up, compile and teardown:
#  - the shared libraries the host needs at start-up;
#  - instructions of the whole process (callgrind, when valgrind is installed), for
#    tarvel and lua5.4;
#  - wall clock and CPU time (user + system of the child) from RUNS (default 300) paired
#    runs, tarvel and lua5.4 taking turns so that a change of the machine's load falls on
#    both alike: median and quartiles of each, and the ratio of the medians; and the
#    median page faults of each;
#  - hyperfine's figures for both, when it is installed.
# Below 1 the host starts faster than Lua does.
#
# With STARTUP_BASELINE=PATH (another build's tarvel, e.g. a copy of main's), that host
# takes its turn in the same paired runs, so two builds are compared under one load; both
# binaries are first dropped from the page cache and read once, since how a file came into
# the cache (written by the linker or read from disk) changes what its faults cost.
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

# Each shared library mapped at start-up is its own share of the loader's work: the host
# needs the C library and the loader alone (math and ODBC are loaded at first use).
if command -v readelf > /dev/null; then
  echo "libraries     tarvel: $(readelf -d "$tarvel" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')"
fi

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

baseline="${STARTUP_BASELINE:-}"
python3 - "$runs" "${#tarvel_cmd[@]}" "$baseline" "${tarvel_cmd[@]}" "${lua_cmd[@]}" << 'EOF'
import os, statistics, subprocess, sys, time
runs = int(sys.argv[1])
n = int(sys.argv[2])
baseline = sys.argv[3]
tarvel = sys.argv[4:4 + n]
commands = {"tarvel": tarvel, "lua5.4": sys.argv[4 + n:]}
if baseline:
    commands["baseline"] = [baseline] + tarvel[1:]
    for path in (tarvel[0], baseline):
        fd = os.open(path, os.O_RDONLY)
        os.fsync(fd)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        os.close(fd)
wall = {name: [] for name in commands}
cpu = {name: [] for name in commands}
faults = {name: [] for name in commands}
for i in range(runs + 10):
    # The first runs only warm the caches; each pair starts with the other command.
    order = list(commands) if i % 2 == 0 else list(reversed(list(commands)))
    for name in order:
        start = time.perf_counter_ns()
        child = subprocess.Popen(commands[name], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # wait4 gives the child's own CPU time and page faults along with its end.
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode != 0:
            sys.exit(f"startup: {' '.join(commands[name])} failed ({child.returncode})")
        if i >= 10:
            wall[name].append((time.perf_counter_ns() - start) / 1e6)
            cpu[name].append((usage.ru_utime + usage.ru_stime) * 1e3)
            faults[name].append(usage.ru_minflt + usage.ru_majflt)
for title, values in (("wall clock", wall), ("CPU time", cpu)):
    for name, v in values.items():
        q = statistics.quantiles(v, n=4)
        print(f"{title:13s} {name:7s} median {q[1]:.3f} ms  quartiles {q[0]:.3f} .. {q[2]:.3f} ms  ({runs} paired runs)")
    ratio = statistics.median(values["tarvel"]) / statistics.median(values["lua5.4"])
    print(f"{title:13s} tarvel/lua {ratio:.2f}")
    if baseline:
        ratio = statistics.median(values["tarvel"]) / statistics.median(values["baseline"])
        print(f"{title:13s} tarvel/baseline {ratio:.3f}")
# Faults of a child before its exec (few: it is spawned, not copied) count alike for both.
print(f"page faults   tarvel {statistics.median(faults['tarvel']):.0f}  lua5.4 {statistics.median(faults['lua5.4']):.0f}  (medians)")
if baseline:
    print(f"page faults   baseline {statistics.median(faults['baseline']):.0f}")
EOF

if command -v hyperfine > /dev/null; then
  hyperfine -N --warmup 20 --runs "$runs" --style basic "${tarvel_cmd[*]}" "${lua_cmd[*]}" 2>&1 |
    grep -E "Benchmark|Time|faster|±"
fi
