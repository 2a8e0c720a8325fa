#!/bin/bash
# Runs each benchmark in KEPL (through tsl) and in Lua 5.4, side by side,
# and prints the time of each and their ratio. The goal is a KEPL run no
# slower than twice Lua's.
#
#   bench/run.sh [path of tsl] [runs]
#
# Each time is the best of `runs` runs (3 by default). The two results
# must agree (the loops and shader benchmarks sum floats in KEPL and
# doubles in Lua, so they agree to 1%). The shader pair calls the body of
# the picture benchmark's checker shader once a pixel of 640 x 480
# (bench/pictures.sh).
set -u
here=$(cd "$(dirname "$0")" && pwd)
tsl=$(realpath -m "${1:-$here/../build/tsl}")
runs=${2:-3}
lua=$(command -v lua5.4) || { echo "lua5.4 not found (Debian package lua5.4)"; exit 1; }
[ -x "$tsl" ] || { echo "tsl not found: $tsl"; exit 1; }

# Best wall time of a command, in microseconds.
best_time() {
  local best="" t0 t1 t
  for ((r = 0; r < runs; r++)); do
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    t=$(( (t1 - t0) / 1000 ))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}

status=0
cd "$here"
printf "%-8s %10s %10s %8s\n" benchmark "kepl (s)" "lua (s)" ratio
for name in fib loops arrays shader; do
  kepl_us=$(best_time "$tsl" "$name.kepl"); kepl_result=$("$tsl" "$name.kepl" 2>/dev/null | tail -n 1)
  lua_us=$(best_time "$lua" "$name.lua"); lua_result=$("$lua" "$name.lua" | tail -n 1)
  agree=$(awk -v a="$kepl_result" -v b="$lua_result" 'BEGIN {
    d = a - b; if (d < 0) d = -d; m = b < 0 ? -b : b;
    print (a == b || (m > 0 && d / m < 0.01)) ? "yes" : "no" }')
  ratio=$(awk -v k="$kepl_us" -v l="$lua_us" 'BEGIN { printf "%.2f", k / l }')
  printf "%-8s %10.3f %10.3f %8s" "$name" "$(awk -v t="$kepl_us" 'BEGIN{print t/1e6}')" \
    "$(awk -v t="$lua_us" 'BEGIN{print t/1e6}')" "$ratio"
  if [ "$agree" != yes ]; then
    printf "   results differ: kepl %s, lua %s" "$kepl_result" "$lua_result"
    status=1
  fi
  printf "\n"
done
exit $status
