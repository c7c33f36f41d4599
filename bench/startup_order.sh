#!/usr/bin/env bash
# Writes apps/tarvel/startup-order.ld, the code the command-line host runs when it starts,
# placed together: bench/startup_order.sh [BUILD_DIR]
#
# A short run touches a few hundred functions spread over 3.5 MB of code; each page it
# touches first costs a fault, and the kernel maps the neighbouring pages of each fault
# as well (which the run pays for again when it exits). Laid side by side, the code of a
# start-up fills a few dozen pages instead of several hundred.
#
# Which code runs: callgrind over the empty workload (start-up, compile, run, teardown)
# and a script that prints. Where it lies: the link map of BUILD_DIR's tarvel (written by
# every link of the host). Code is placed one input section at a time (the whole code of
# a source file, or one function where the library is compiled one section per function,
# as the engine and the built-ins are), in the order a run first reaches it. Run again
# after larger changes to the start-up path; a section named in the script that no longer
# exists places nothing, so a stale script costs speed, never a build.
set -euo pipefail
build="${1:-build}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
tarvel="$build/bin/tarvel"
map="$build/apps/tarvel/tarvel.map"
out="$root/apps/tarvel/startup-order.ld"
for f in "$tarvel" "$map"; do
  [ -f "$f" ] || { echo "startup_order: no $f (build the tarvel_host target first)"; exit 1; }
done
command -v valgrind > /dev/null || { echo "startup_order: needs valgrind"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf 'Main() {\n  Echo("start-up", 1, 2.5);\n  return 0;\n}\n' > "$work/print.orvin"
valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/empty.out" \
  "$tarvel" --entry Main "$here/workloads/empty.orvin" > /dev/null 2>&1
valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/print.out" \
  "$tarvel" --entry Main "$work/print.orvin" > /dev/null 2>&1
nm "$tarvel" > "$work/symbols"

python3 - "$map" "$work/symbols" "$(realpath "$tarvel")" "$out" "$work/empty.out" "$work/print.out" << 'EOF'
import bisect, re, sys

map_file, symbols_file, binary, out, *profiles = sys.argv[1:]

# Functions of the host a run reached, in the order they first appear in its profile;
# the entry point first, which the profiles do not name.
reached, seen = ["_start"], {"_start"}
for profile in profiles:
    objects, names, current = {}, {}, None
    for line in open(profile, errors="replace"):
        m = re.match(r"^(c?ob)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
        if m:
            if m.group(3):
                objects[m.group(2)] = m.group(3)
            if m.group(1) == "ob":
                current = objects.get(m.group(2), "")
            continue
        m = re.match(r"^(c?fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
        if m:
            if m.group(3):
                names[m.group(2)] = m.group(3)
            # Valgrind names no object for code outside .text, as the placed code is once
            # this script is in force; the names are looked up in the host's symbols below.
            if m.group(1) == "fn" and current in (binary, "???"):
                name = names[m.group(2)]
                if name not in seen:
                    seen.add(name)
                    reached.append(name)

# Input sections of the code output sections: (start, size, section, file).
sections = []
lines = open(map_file, errors="replace").read().split("\n")
in_code = False
for i, line in enumerate(lines):
    if re.match(r"^\.text", line):
        in_code = True
    elif re.match(r"^\.\S", line):
        in_code = False
    if not in_code:
        continue
    m = re.match(r"^ (\.text\S*)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
    if not m:
        m0 = re.match(r"^ (\.text\S*)\s*$", line)
        m1 = m0 and i + 1 < len(lines) and re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", lines[i + 1])
        if not m1:
            continue
        name, start, size, where = m0.group(1), m1.group(1), m1.group(2), m1.group(3)
    else:
        name, start, size, where = m.groups()
    if int(size, 16):
        sections.append((int(start, 16), int(size, 16), name, where.strip()))
sections.sort()
starts = [s[0] for s in sections]

address = {}
for line in open(symbols_file):
    p = line.split()
    if len(p) == 3 and p[1] in "tTwW":
        address.setdefault(p[2], int(p[0], 16))

def pattern(where, section):
    # A member of an archive as "*libfoo.a:member.o", a loose object by its file name.
    m = re.match(r"^(.*\.a)\((.*)\)$", where)
    file = f"*{m.group(1).rsplit('/', 1)[-1]}:{m.group(2)}" if m else "*" + where.rsplit("/", 1)[-1]
    # A profile-guided build names the same code .text.hot.NAME or .text.startup.NAME
    # (and its never-run parts .text.unlikely.NAME, left out): each placement names all
    # three, so that one script serves the plain and the profile-guided host.
    rest = re.sub(r"^\.text(\.(hot|unlikely|startup|exit))?", "", section)
    names = [section] + [f".text{kind}{rest}" for kind in ("", ".hot", ".startup")]
    return f"{file}({' '.join(dict.fromkeys(names))})"

placed, order, size = set(), [], 0
for name in reached:
    a = address.get(name)
    if a is None:
        continue
    k = bisect.bisect_right(starts, a) - 1
    if k < 0 or not (sections[k][0] <= a < sections[k][0] + sections[k][1]):
        continue
    start, length, section, where = sections[k]
    p = pattern(where, section)
    if p not in placed:
        placed.add(p)
        order.append(p)
        size += length

with open(out, "w") as f:
    f.write("/* The code a start-up of the command-line host runs, side by side, before the rest\n"
            "   of the code: written by bench/startup_order.sh, which says why. */\n")
    f.write("SECTIONS\n{\n  .text.startup_path :\n  {\n")
    for p in order:
        f.write(f"    {p}\n")
    # The host's own termination code (DT_FINI, a few bytes that ld.so calls at exit)
    # would otherwise be the one page a run touches at the far end of the code.
    f.write("    KEEP (*(SORT_NONE(.fini)))\n")
    f.write("  }\n}\nINSERT BEFORE .text;\n")
print(f"startup_order: {len(reached)} functions in {len(order)} sections, {size / 1024:.0f} KB -> {out}")
EOF
