#!/bin/bash
# The benchmark of what the tracing threads cost beside one thread, in
# programs whose run stack is large: each ray-traced picture's worker
# threads read the main thread's stack, and should add neither memory
# nor time for what they do not write.
#
#   bench/thread_memory.sh [path of tsl] [runs]
#
# Two programs, each ray traced (facets 0, shadows, one distant light) at
# 640 x 480, headless, by tsl on one thread (TSL_THREADS=1) and on eight
# (TSL_THREADS=8):
#   big:  declares `integer my_big[1 .. 4000000];` and draws one sphere;
#   mesh: a height field z = 0.4 sin 72x cos 72y (degrees) over the
#         square -5 .. 5 in x and y, 400 x 400 squares of two triangles
#         (320,000 triangles), built in KEPL arrays (its vertices, edges
#         and faces, 2.4 million slots) and drawn by one `mesh` statement.
# For each it prints the whole run less the whole run of an empty program
# (`do my_main; procedure my_main is end;`), the best of `runs` (1 by
# default), in seconds, and the run's peak resident memory (/usr/bin/time's
# "Maximum resident set size") in MB, then the instructions of the one-
# thread run less the empty one's (valgrind's callgrind, millions; for the
# big program only, since callgrind is slow: BENCH_COUNTS=0 leaves them
# out). Then the goals: on eight threads each program peaks at no more
# than 1.1 times its peak on one thread and takes no more than 1.1 times
# its time on one.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tsl=$(realpath -m "${1:-$here/../build/tsl}")
runs=${2:-1}
counts=${BENCH_COUNTS:-1}
[ -x "$tsl" ] || { echo "tsl not found: $tsl"; exit 1; }

need=()
[ -x /usr/bin/time ] || need+=(time)
[ "$counts" = 1 ] && ! command -v valgrind >/dev/null && need+=(valgrind)
. "$here/install_needed.sh"
install_needed "${need[@]}"

. "$here/work_folder.sh"
enter_work_folder "$tsl"

picture_head() {  # name
  echo "picture $1 with width = 640; height = 480; background = 0.2 0.3 0.5;"
  echo "  render_mode = shaded; facets = 0; shadows = true; save_pictures = false;"
  echo "  eye = 0 -12 6; lookat = 0 0 0; field_of_view = 60.5; is"
  echo "  distant_light direction 1 -0.5 2;"
}

echo "do my_main; procedure my_main is end;" > empty.kepl
{
  echo "do big;"
  echo "integer my_big[1 .. 4000000];"
  picture_head big
  echo "  sphere at 0 0 0 radius 2 with color = 0.8 0.3 0.2; end;"
  echo "end;"
} > big.kepl
n=400
{
  echo "do field;"
  echo "integer n = $n;"
  echo "vector v[1 .. $(((n + 1) * (n + 1)))];"
  echo "integer e[1 .. $((2 * (2 * n * (n + 1) + n * n)))];"
  echo "integer f[1 .. $((8 * n * n))];"
  cat <<'EOF'
object surface is
  integer i, j, k, h, w, d;
  scalar x, y, s = 10 / n;
  { vertex (i, j) is number i (n + 1) + j + 1 }
  k = 1;
  for i = 0 .. n do for j = 0 .. n do
    x = -5 + i * s; y = -5 + j * s;
    v[k] = x y (0.4 * (sin (72 * x)) * (cos (72 * y)));
    k = k + 1;
  end; end;
  { edges: along j (i (n) + j + 1), along i (then i (n + 1) + j + 1),
    the diagonals (then i n + j + 1) }
  k = 1;
  for i = 0 .. n do for j = 0 .. n - 1 do
    e[k] = i * (n + 1) + j + 1; e[k + 1] = i * (n + 1) + j + 2; k = k + 2;
  end; end;
  for i = 0 .. n - 1 do for j = 0 .. n do
    e[k] = i * (n + 1) + j + 1; e[k + 1] = (i + 1) * (n + 1) + j + 1; k = k + 2;
  end; end;
  for i = 0 .. n - 1 do for j = 0 .. n - 1 do
    e[k] = i * (n + 1) + j + 1; e[k + 1] = (i + 1) * (n + 1) + j + 2; k = k + 2;
  end; end;
  h = 0; w = (n + 1) * n; d = w + n * (n + 1);
  k = 1;
  for i = 0 .. n - 1 do for j = 0 .. n - 1 do
    f[k] = h + i * n + j + 1; f[k + 1] = w + i * (n + 1) + j + 2;
    f[k + 2] = -(d + i * n + j + 1); f[k + 3] = 0;
    f[k + 4] = d + i * n + j + 1; f[k + 5] = -(h + (i + 1) * n + j + 1);
    f[k + 6] = -(w + i * (n + 1) + j + 1); f[k + 7] = 0;
    k = k + 8;
  end; end;
  mesh v e f;
end;
EOF
  picture_head field
  echo "  surface with color = 0.8 0.3 0.2; end;"
  echo "end;"
} > mesh.kepl

# One timed run: "seconds peak_MB".
timed() {  # threads program
  env -u DISPLAY TSL_THREADS="$1" /usr/bin/time -v -o time.txt "$tsl" "$2" > out 2>&1
  awk '/Elapsed \(wall clock\)/ { n = split($NF, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; t = s }
       /Maximum resident set size/ { m = $NF / 1024 }
       END { printf "%.3f %.0f\n", t, m }' time.txt
}
best() {  # threads program: the least time and the least peak of `runs` runs
  local t m bt="" bm="" r
  for ((r = 0; r < runs; r++)); do
    read -r t m < <(timed "$1" "$2")
    if [ -z "$bt" ] || awk -v a="$t" -v b="$bt" 'BEGIN { exit !(a < b) }'; then bt=$t; fi
    if [ -z "$bm" ] || [ "$m" -lt "$bm" ]; then bm=$m; fi
  done
  echo "$bt $bm"
}
minus() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; if (d < 0) d = 0; printf "%.2f", d }'; }
instructions() {
  rm -f callgrind.out
  (unset DISPLAY; export TSL_THREADS=1
   valgrind --tool=callgrind --callgrind-out-file=callgrind.out "$tsl" "$1" >/dev/null 2>&1) || { echo "-"; return; }
  sed -n 's/^summary: *\([0-9][0-9]*\).*/\1/p; s/^totals: *\([0-9][0-9]*\).*/\1/p' callgrind.out | head -n 1
}

declare -A run peak
for threads in 1 8; do
  read -r t _ < <(best "$threads" empty.kepl)
  empty[$threads]=$t
done
[ "$counts" = 1 ] && empty_instr=$(instructions empty.kepl)

printf "%-8s %-10s %8s %10s %12s\n" program threads "run (s)" "peak (MB)" "instr (Mi)"
for program in big mesh; do
  for threads in 1 8; do
    read -r t m < <(best "$threads" "$program.kepl")
    run[$program,$threads]=$(minus "$t" "${empty[$threads]}")
    peak[$program,$threads]=$m
    instr="-"
    if [ "$counts" = 1 ] && [ "$threads" = 1 ] && [ "$program" = big ]; then
      i=$(instructions "$program.kepl")
      [ "$i" != - ] && [ "$empty_instr" != - ] &&
        instr=$(awk -v a="$i" -v b="$empty_instr" 'BEGIN { printf "%.1f", (a - b) / 1e6 }')
    fi
    printf "%-8s %-10s %8s %10s %12s\n" "$program" "$threads" "${run[$program,$threads]}" "$m" "$instr"
  done
done

echo
goal() {  # text, value, most
  local verdict=met
  awk -v v="$2" -v m="$3" 'BEGIN { exit !(v <= m) }' || verdict="not met"
  printf "%-52s %6s (at most %s): %s\n" "$1" "$2" "$3" "$verdict"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "0" }'; }
for program in big mesh; do
  goal "$program: peak on 8 threads / on 1" "$(ratio "${peak[$program,8]}" "${peak[$program,1]}")" 1.10
  goal "$program: run on 8 threads / on 1" "$(ratio "${run[$program,8]}" "${run[$program,1]}")" 1.10
done
