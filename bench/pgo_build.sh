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
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
gen="$(realpath -m "${1:-build-pgo-gen}")"
use="$(realpath -m "${2:-build-pgo}")"
jobs="${3:-8}"
profile="$gen/profile"
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DHX_GUI=OFF -DHX_BENCH=OFF "-DHX_PGO_DIR=$profile")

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
  find "$profile" -name '*.gcda' -delete
  train=$SECONDS
  "$here/pgo_train.sh" "$gen/bin/tarvel" "$jobs"
  echo "pgo_build: training took $((SECONDS - train)) s"
  echo "$trained" > "$profile/trained.stamp"
fi
cmake -S "$root" -B "$use" "${common[@]}" -DHX_PGO=USE > /dev/null
cmake --build "$use" -j "$jobs" --target tarvel_host
echo "pgo_build: $use/bin/tarvel ready ($((SECONDS - start)) s)"
