#!/bin/bash
# The speed-up of a large ray-traced picture on all the machine's threads
# over one, beside povray's in the same rounds, and where the processor
# time of the threads goes.
#
#   bench/threads_large.sh [path of tsl] [rounds] [folder of the peers' inputs]
#
# The picture: the picture benchmark's shadowed spheres (bench/scenes.sh,
# examples/spheres.kepl with shadows on and an infinite plane for a floor)
# at 1920 x 1440, headless, beside povray tracing spheres_plain.pov at the
# same size. Each round runs, in turn: the empty program
# (bench/empty.kepl), tsl on one thread (TSL_THREADS=1) and on all
# (TSL_THREADS unset), povray +WT1 and povray on all threads, so that the
# figures of a round share the machine's load. A tsl time is its whole
# run less the empty program's in the same round; povray's is its
# reported trace time. Printed: the medians over the rounds (7 by
# default) of each time, of the processor time (user and system) of each
# run, and of each round's speed-up (one thread's time over all threads')
# for both programs, and the load average before and after.
#
# Then, when perf is there, one run of each on one thread and on all
# under perf's processor clock: the processor time of each thread (ms,
# the main thread first) and the functions whose time differs most
# between the two runs; and, when valgrind is there, the instructions of
# tsl's whole run on one thread and on eight (callgrind, millions;
# BENCH_COUNTS=0 leaves them out), which the machine's load does not move.
# The goal: tsl's speed-up at least povray's.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tsl=$(realpath -m "${1:-$here/../build/tsl}")
rounds=${2:-7}
peers=$(realpath -m "${3:-$here/../../shared/bench}")
counts=${BENCH_COUNTS:-1}
[ -x "$tsl" ] || { echo "tsl not found: $tsl"; exit 1; }
[ -f "$peers/spheres_plain.pov" ] || { echo "peers' inputs not found in $peers"; exit 1; }

need=()
command -v povray >/dev/null || need+=(povray)
. "$here/install_needed.sh"
install_needed "${need[@]}"

. "$here/work_folder.sh"
enter_work_folder "$tsl"
scene=$here/../examples/spheres.kepl
. "$here/scenes.sh"
large=$work/large.kepl
sed -e 's/^\twidth = 640;$/\twidth = 1920;/' -e 's/^\theight = 480;$/\theight = 1440;/' \
  "$(variant shaded pixel_shading 0 shadows full)" > "$large"
grep -q '^	width = 1920;$' "$large" || { echo "no width to widen in the scene"; exit 1; }
empty=$here/empty.kepl
all=$(nproc 2>/dev/null || echo 1)

# A command's run, timed by the shell to the millisecond: "wall_ms cpu_ms"
# (its user and system time), its output in out.
timed_run() {
  local TIMEFORMAT='%3R %3U %3S'
  { time "$@" > out 2>&1; } 2> time.txt
  awk '{ printf "%.1f %.1f\n", $1 * 1000, ($2 + $3) * 1000 }' time.txt
}
# One tsl run, headless, on the threads given (none: TSL_THREADS unset).
tsl_run() {  # threads program
  if [ -n "$1" ]; then
    timed_run env -u DISPLAY TSL_THREADS="$1" "$tsl" "$2"
  else
    timed_run env -u DISPLAY -u TSL_THREADS "$tsl" "$2"
  fi
}
# One povray trace: "trace_ms cpu_ms", its processor time that of the
# whole run.
pov_run() {  # threads
  local s c
  read -r _ c < <(timed_run povray +WT"$1" -D +W1920 +H1440 +I"$peers/spheres_plain.pov" +O"$work/pov.png")
  s=$(sed -n 's/.*Trace Time:.*(\([0-9.]*\) seconds).*/\1/p' out)
  awk -v s="${s:-0}" -v c="$c" 'BEGIN { printf "%.1f %.1f\n", s * 1000, c }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

load_before=$(cut -d ' ' -f 1 /proc/loadavg)
: > rounds.txt
for ((r = 0; r < rounds; r++)); do
  read -r e _ < <(tsl_run 1 "$empty")
  read -r t1 c1 < <(tsl_run 1 "$large")
  read -r ta ca < <(tsl_run "" "$large")
  read -r p1 q1 < <(pov_run 1)
  read -r pa qa < <(pov_run "$all")
  awk -v e="$e" -v t1="$t1" -v ta="$ta" -v c1="$c1" -v ca="$ca" -v p1="$p1" -v pa="$pa" \
      -v q1="$q1" -v qa="$qa" 'BEGIN {
    a = t1 - e; b = ta - e; if (a < 0) a = 0; if (b < 0) b = 0
    printf "%.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.2f %.2f\n", a, b, c1, ca, p1, pa, q1, qa,
      (b > 0 ? a / b : 0), (pa > 0 ? p1 / pa : 0) }' >> rounds.txt
done
load_after=$(cut -d ' ' -f 1 /proc/loadavg)
col() { awk -v k="$1" '{ print $k }' rounds.txt | median; }

echo "shadowed spheres at 1920 x 1440, medians of $rounds rounds; load average $load_before before, $load_after after ($all processors)"
printf "%-30s %12s %14s\n" "" "time (ms)" "processor (ms)"
printf "%-30s %12s %14s\n" "tsl, 1 thread" "$(col 1)" "$(col 3)"
printf "%-30s %12s %14s\n" "tsl, $all threads" "$(col 2)" "$(col 4)"
printf "%-30s %12s %14s\n" "povray +WT1 (trace)" "$(col 5)" "$(col 7)"
printf "%-30s %12s %14s\n" "povray +WT$all (trace)" "$(col 6)" "$(col 8)"
tsl_up=$(col 9)
pov_up=$(col 10)
printf "%-30s %12s\n" "speed-up, tsl" "$tsl_up"
printf "%-30s %12s\n" "speed-up, povray" "$pov_up"
printf "%-30s %12s\n" "tsl processor, all / one" "$(ratio "$(col 4)" "$(col 3)")"

if command -v perf >/dev/null; then
  echo
  # Samples of perf's processor clock: "thread samples" lines, then
  # "function samples" lines.
  profile() {  # threads (empty: unset)
    local threads=(-u TSL_THREADS)
    [ -n "$1" ] && threads=(TSL_THREADS="$1")
    env -u DISPLAY "${threads[@]}" perf record -q -e cpu-clock -F 4000 -o perf.data "$tsl" "$large" \
      > /dev/null 2>&1 || return 1
    perf script -i perf.data -F tid,ip,sym 2> /dev/null |
      awk '{ n[$1]++; if (!($1 in first)) { first[$1] = NR }; s = $3; for (i = 4; i <= NF; i++) s = s " " $i; f[s]++ }
           END { for (t in n) printf "thread %d %d\n", first[t], n[t]; for (s in f) printf "function %d %s\n", f[s], s }'
  }
  if profile 1 > one.txt && profile "" > many.txt; then
    ms() { awk -v n="$1" 'BEGIN { printf "%.1f", n / 4 }'; }
    echo "processor time per thread (ms, perf's clock), in order of their first sample:"
    printf "  1 thread:  %s\n" "$(awk '$1 == "thread"' one.txt | sort -k2n | awk '{ printf "%.1f ", $3 / 4 }')"
    printf "  $all threads: %s\n" "$(awk '$1 == "thread"' many.txt | sort -k2n | awk '{ printf "%.1f ", $3 / 4 }')"
    printf "  all threads together: %s ms on 1, %s ms on %s\n" \
      "$(ms "$(awk '$1 == "thread" { s += $3 } END { print s + 0 }' one.txt)")" \
      "$(ms "$(awk '$1 == "thread" { s += $3 } END { print s + 0 }' many.txt)")" "$all"
    echo "functions whose time differs most, $all threads against 1 (ms):"
    awk '$1 == "function" { k = $3; for (i = 4; i <= NF; i++) k = k " " $i; if (FILENAME == ARGV[1]) a[k] = $2; else b[k] = $2; seen[k] = 1 }
         END { for (k in seen) printf "%d %.1f %.1f %s\n", b[k] - a[k], a[k] / 4, b[k] / 4, k }' one.txt many.txt |
      sort -k1nr | awk 'NR <= 10 { d = $1; $1 = ""; printf "  %+8.1f  (%s -> %s) %s\n", d / 4, $2, $3, substr($0, length($2) + length($3) + 4) }'
  fi
fi

if [ "$counts" = 1 ] && command -v valgrind >/dev/null; then
  instructions() {  # threads program
    rm -f callgrind.out
    (unset DISPLAY; export TSL_THREADS=$1
     valgrind --tool=callgrind --callgrind-out-file=callgrind.out "$tsl" "$2" > /dev/null 2>&1) || { echo "-"; return; }
    sed -n 's/^summary: *\([0-9][0-9]*\).*/\1/p' callgrind.out | head -n 1
  }
  i0=$(instructions 1 "$empty")
  i1=$(instructions 1 "$large")
  i8=$(instructions 8 "$large")
  echo
  awk -v e="$i0" -v a="$i1" -v b="$i8" 'BEGIN {
    printf "instructions less the empty program (millions): 1 thread %.1f, 8 threads %.1f, ratio %.3f\n",
      (a - e) / 1e6, (b - e) / 1e6, (a > e ? (b - e) / (a - e) : 0) }'
fi

echo
verdict=met
awk -v a="$tsl_up" -v b="$pov_up" 'BEGIN { exit !(a >= b) }' || verdict="not met"
printf "%-52s %6s (at least povray's %s): %s\n" "speed-up of tsl on $all threads over 1" "$tsl_up" "$pov_up" "$verdict"
