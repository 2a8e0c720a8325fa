#!/usr/bin/env bash
# Runs the README's test command as from a terminal on a desktop: DISPLAY
# names an X server (a private Xvfb here, standing in for the user's),
# which every test must ignore or replace with its own. Fails when a test
# fails or when a tsl started by the suite is still running afterwards.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fifo="$(mktemp -u)"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r number < "$fifo"
export DISPLAY=":$number"
echo "DISPLAY=$DISPLAY"
bash "$root/test.sh"
left="$(pgrep -f "^$root/build/tsl( |$)" || true)"
if [ -n "$left" ]; then
  echo "tsl processes left running after the suite:"
  ps -o pid,args -p $left
  kill -9 $left 2>/dev/null || true
  exit 1
fi
echo "no tsl left running"
