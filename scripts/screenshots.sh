#!/usr/bin/env bash
# `make screenshots`: renders every window, filled from the simulated
# controller, into BUILD/screenshots/ - under Xvfb when there is no display.
set -euo pipefail
build=${1:-build}
out="$build/screenshots"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
unset QT_QPA_PLATFORM
rm -rf "$out"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$build/tools/kelvo740-screenshots" "$out"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tools/kelvo740-screenshots" "$out"
fi
echo "Screenshots in $out"
