#!/usr/bin/env bash
# `make run`: starts the simulated controller on a pseudo-terminal and the
# windowed tool pointed at that port, with settings in a private temporary
# folder. Without a display it talks to the controller through kelvo-cli
# instead, as an engineer would with a real controller on a COM port.
set -euo pipefail
build=${1:-build}
sim="$build/sim/kelvo-sim"
cli="$build/cli/kelvo-cli"
app="$build/src/app/kelvo740"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then windowed=1; else windowed=0; fi
# The window starts at 19200 like a fresh install; the command-line demo shows the rate search.
if [ "$windowed" = 1 ]; then sim_baud=19200; else sim_baud=57600; fi

private=$(mktemp -d)
out="$private/sim.out"
"$sim" --pty --baud "$sim_baud" >"$out" &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; rm -rf "$private"' EXIT
for _ in $(seq 50); do
  port=$(head -n 1 "$out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "${port:-}" ] || { echo "kelvo-sim did not start" >&2; exit 1; }

if [ "$windowed" = 1 ]; then
  echo "Simulated Kelvo-740 on $port at $sim_baud baud. In the window: \"Открыть COM-порт\", then \"Считать ID-номер\"."
  mkdir -p "$private/config" "$private/data" "$private/runtime"
  chmod 700 "$private/runtime"
  XDG_CONFIG_HOME="$private/config" XDG_DATA_HOME="$private/data" XDG_RUNTIME_DIR="$private/runtime" \
    KELVO740_PORT="$port" "$app"
  exit 0
fi

echo "No display: the windowed tool cannot start here, so kelvo-cli shows what it does."
step() { printf '\n\033[1m$ kelvo-cli %s\033[0m\n' "$*"; "$cli" "$@" --port "$port" --baud "${baud:-19200}" || true; }

echo "Simulated Kelvo-740 on $port at 57600 baud; the tool starts at 19200 and finds the rate."
step info
baud=57600   # found; later runs start there and need no search
step read 507
step read 9010
step read 9003 --type 3
step read 9500
step write 127 7 --type 1
step read 127
step term "C1 R507 C19"
step read-all --side 1 --tank 1
step config show
echo
echo "Try more: $cli --help"
