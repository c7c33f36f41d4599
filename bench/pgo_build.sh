#!/usr/bin/env bash
# The profile-guided build of the command-line host: bench/pgo_build.sh [GEN_DIR] [USE_DIR] [JOBS]
#
#  1. GEN_DIR (default build-pgo-gen): the host instrumented (HX_PGO=GENERATE);
#  2. training (bench/pgo_train.sh) into GEN_DIR/profile, whenever the instrumented host
#     or a training program is not the one the profile there came from (first build,
#     changed sources, changed training);
#  3. USE_DIR (default build-pgo): the host compiled with that profile (HX_PGO=USE).
# Both are Release builds without the Qt parts and the benchmarks. Nothing here touches
# the normal build folders, and the profile is made, never stored: a clean clone builds
# it afresh. USE_DIR/bin/tarvel is the host `make bench` measures.
#
# HX_PGO_COMPILER picks the compiler: gcc, or clang (clang++-14 with llvm-profdata-14;
# where either is missing, GCC builds it and the script says so).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
gen="$(realpath -m "${1:-build-pgo-gen}")"
use="$(realpath -m "${2:-build-pgo}")"
jobs="${3:-8}"
profile="$gen/profile"
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DHX_GUI=OFF -DHX_BENCH=OFF "-DHX_PGO_DIR=$profile")
compiler="${HX_PGO_COMPILER:-gcc}"
if [ "$compiler" = clang ]; then
  profdata="$(command -v llvm-profdata-14 || true)"
  if command -v clang++-14 > /dev/null && command -v clang-14 > /dev/null && [ -n "$profdata" ]; then
    common+=("-DCMAKE_CXX_COMPILER=$(command -v clang++-14)" "-DCMAKE_C_COMPILER=$(command -v clang-14)")
  else
    echo "pgo_build: no clang++-14 or llvm-profdata-14, GCC builds the host"
    compiler=gcc
  fi
elif [ "$compiler" != gcc ]; then
  echo "pgo_build: HX_PGO_COMPILER is gcc or clang, not '$compiler'" >&2
  exit 2
fi
# CMake keeps a folder's compiler for good: a folder made by the other one starts afresh
# (folders from before this file was written were GCC's).
for dir in "$gen" "$use"; do
  if [ -f "$dir/CMakeCache.txt" ] && [ "$(cat "$dir/pgo-compiler" 2>/dev/null || echo gcc)" != "$compiler" ]; then
    rm -rf "$dir"
  fi
  mkdir -p "$dir"
  echo "$compiler" > "$dir/pgo-compiler"
done

start=$SECONDS
cmake -S "$root" -B "$gen" "${common[@]}" -DHX_PGO=GENERATE > /dev/null
cmake --build "$gen" -j "$jobs" --target tarvel_host
# The stamp holds a checksum of the instrumented host and of every training input;
# writing it (only after a complete training) is what makes the optimised build compile
# again.
trained="$( { sha256sum < "$gen/bin/tarvel"
             find "$here/pgo_train.sh" "$here/training" "$root/examples" "$root/tests/scripts" -type f -print0 |
               LC_ALL=C sort -z | xargs -0 cat; } | sha256sum)"
if [ ! -f "$profile/trained.stamp" ] || [ "$(cat "$profile/trained.stamp")" != "$trained" ]; then
  rm -f "$profile/trained.stamp"
  find "$profile" \( -name '*.gcda' -o -name '*.profraw' -o -name '*.profdata' \) -delete
  train=$SECONDS
  "$here/pgo_train.sh" "$gen/bin/tarvel" "$jobs"
  # clang's runs leave raw counts; its optimised build reads them merged.
  if [ "$compiler" = clang ]; then
    "$profdata" merge -o "$profile/tarvel.profdata" "$profile"/*.profraw
  fi
  echo "pgo_build: training took $((SECONDS - train)) s"
  echo "$trained" > "$profile/trained.stamp"
fi
cmake -S "$root" -B "$use" "${common[@]}" -DHX_PGO=USE > /dev/null
cmake --build "$use" -j "$jobs" --target tarvel_host
echo "pgo_build: $use/bin/tarvel ready ($((SECONDS - start)) s)"
