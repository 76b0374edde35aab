#!/usr/bin/env bash
# `make run`: starts the simulated controller on a pseudo-terminal and talks
# to it through kelvo-cli over the serial channel, as an engineer would with
# a real controller on a COM port.
set -euo pipefail
build=${1:-build}
sim="$build/sim/kelvo-sim"
cli="$build/cli/kelvo-cli"

out=$(mktemp)
"$sim" --pty --baud 57600 >"$out" &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 50); do
  port=$(head -n 1 "$out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "${port:-}" ] || { echo "kelvo-sim did not start" >&2; exit 1; }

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
