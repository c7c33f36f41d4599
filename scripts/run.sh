#!/usr/bin/env bash
# make run: the environment when there is a display, else the command-line host on the
# hello example, so that a run without a display (CI) never waits on a window.
#   scripts/run.sh [BUILD_DIR]
set -u
BUILD="${1:-build}"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  if [ -x "$BUILD/bin/halvex" ]; then
    exec "$BUILD/bin/halvex"
  fi
  echo "make run: $BUILD/bin/halvex is not built" >&2
  exit 1
fi
echo "make run: no display (DISPLAY and WAYLAND_DISPLAY are unset); running examples/hello.orvin with $BUILD/bin/tarvel"
exec "$BUILD/bin/tarvel" examples/hello.orvin
