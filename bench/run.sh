#!/bin/bash
# Runs each benchmark in KEPL (through tsl) and in Lua 5.4, side by side,
# and prints the time of each, their ratio, and beside them the
# instructions of each run (valgrind's callgrind) and their ratio.
#
#   bench/run.sh [path of tsl] [runs]
#
# The benchmarks are the shapes programs take: recursion (fib), nested
# counted loops of scalar arithmetic (loops), for each over an array
# (arrays), indexed writes and reads of a 1-D and a 2-D array (index1,
# index2), vector arithmetic (vectors), calls with several arguments
# (args), text built with write (write), quicksort by a recursive
# procedure (quicksort), characters compared and converted (chars),
# integer division and remainder (divmod), a shader's body called once
# a pixel of 640 x 480 (shader: the picture benchmark's checker shader,
# bench/pictures.sh), and complex arithmetic (mandel: the Mandelbrot set
# on 400 x 300 points, z = z * z + c up to 200 times).
#
# Each time is the best of `runs` runs (9 by default), the KEPL and Lua
# runs taking turns so that both see the same machine. A KEPL time (and
# count) is the whole run less that of the empty program (empty.kepl:
# start-up and the parse of kepl_prims); Lua's are whole runs. The
# instruction counts, which do not move with the machine's load, are of
# one run each; BENCH_COUNTS=0 in the environment leaves them out. The
# two results must agree (the loops and shader benchmarks sum floats in
# KEPL and doubles in Lua, so they agree to 1%).
#
# Goals, each the largest ratio that meets it: every shape at most 0.7
# times Lua's time, complex arithmetic too; the shader at most 0.3.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tsl=$(realpath -m "${1:-$here/../build/tsl}")
runs=${2:-9}
counts=${BENCH_COUNTS:-1}
[ "$counts" = 0 ] || counts=1
lua=$(command -v lua5.4) || { echo "lua5.4 not found (Debian package lua5.4)"; exit 1; }
[ -x "$tsl" ] || { echo "tsl not found: $tsl"; exit 1; }
if [ "$counts" = 1 ] && ! command -v valgrind >/dev/null; then
  echo "valgrind not found: counting no instructions"
  counts=0
fi

# Wall time of one run of a command, in microseconds. The clock is the
# shell's own: a clock read by a command (date) would add the start of
# that command, some milliseconds here, to every run, which the empty
# program's run takes off tsl's figures but not off Lua's.
run_time() {
  local t0 t1
  t0=${EPOCHREALTIME//[.,]/}
  "$@" >/dev/null 2>&1
  t1=${EPOCHREALTIME//[.,]/}
  echo $((10#$t1 - 10#$t0))
}

# The instructions of one run of a command, in millions ("-" uncounted).
count_run() {
  [ "$counts" = 1 ] || { echo "-"; return; }
  local out
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" "$@" >/dev/null 2>&1
  awk '/^summary:/ { printf "%.1f", $2 / 1e6 }' "$out"
  rm -f "$out"
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a != "-" && b != "-" && b > 0) printf "%.2f", a / b; else print "-" }'
}

# The best of `runs` times of a command, in microseconds.
best_time() {
  local best="" t
  for ((r = 0; r < runs; r++)); do
    t=$(run_time "$@")
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}

less() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a != "-" && b != "-") { d = a - b; printf "%.1f", (d > 0 ? d : 0) } else print "-" }'
}

status=0
cd "$here"
empty_us=$(best_time "$tsl" empty.kepl)
empty_m=$(count_run "$tsl" empty.kepl)
printf "the empty program: %.3f s, %s M instructions (taken off every KEPL figure)\n" \
  "$(awk -v t="$empty_us" 'BEGIN{print t/1e6}')" "$empty_m"
printf "%-9s %10s %10s %8s %12s %12s %8s %6s\n" benchmark "kepl (s)" "lua (s)" ratio \
  "kepl (M)" "lua (M)" ratio goal
for name in fib loops arrays index1 index2 vectors args write quicksort chars divmod shader mandel; do
  kepl_us="" lua_us=""
  for ((r = 0; r < runs; r++)); do
    t=$(run_time "$tsl" "$name.kepl")
    t=$((t > empty_us ? t - empty_us : 0))
    if [ -z "$kepl_us" ] || [ "$t" -lt "$kepl_us" ]; then kepl_us=$t; fi
    t=$(run_time "$lua" "$name.lua")
    if [ -z "$lua_us" ] || [ "$t" -lt "$lua_us" ]; then lua_us=$t; fi
  done
  kepl_result=$("$tsl" "$name.kepl" 2>/dev/null | tail -n 1)
  lua_result=$("$lua" "$name.lua" | tail -n 1)
  agree=$(awk -v a="$kepl_result" -v b="$lua_result" 'BEGIN {
    d = a - b; if (d < 0) d = -d; m = b < 0 ? -b : b;
    print (a == b || (m > 0 && d / m < 0.01)) ? "yes" : "no" }')
  kepl_m=$(less "$(count_run "$tsl" "$name.kepl")" "$empty_m")
  lua_m=$(count_run "$lua" "$name.lua")
  goal=0.7
  [ "$name" = shader ] && goal=0.3
  printf "%-9s %10.3f %10.3f %8s %12s %12s %8s %6s" "$name" \
    "$(awk -v t="$kepl_us" 'BEGIN{print t/1e6}')" "$(awk -v t="$lua_us" 'BEGIN{print t/1e6}')" \
    "$(ratio "$kepl_us" "$lua_us")" "$kepl_m" "$lua_m" "$(ratio "$kepl_m" "$lua_m")" "$goal"
  if [ "$agree" != yes ]; then
    printf "   results differ: kepl %s, lua %s" "$kepl_result" "$lua_result"
    status=1
  fi
  printf "\n"
done
exit $status
