#!/bin/bash
# The benchmark of scenes of many objects: a flat field of n x n small
# spheres over a 10 x 10 square (sphere i, j at -5 + (i + 0.5) s,
# -5 + (j + 0.5) s, 0 with s = 10 / n, radius 0.4 s, colour 0.8 0.3 0.2),
# seen from the picture benchmark's eye (0 -12 6, looking at the origin)
# under its one point light (10 -10 20, brightness 24.5) with shadows,
# ray traced (facets 0) at 640 x 480 by tsl on one thread and on all the
# machine's, and by povray on all threads from a twin that this script
# writes (camera, light, background and finish as the picture benchmark's
# spheres_plain.pov; the spheres made by its own #while loops). povray is
# a peer, installed with apt-get when missing; it is no dependency of tsl.
#
#   bench/many.sh [path of tsl] [largest count] [runs]
#
# For the counts 2,500, 25,000 (a field of 158 x 158), 250,000 and
# 1,000,000, up to the largest given (1,000,000 by default), it prints:
#   run:   the whole run less the whole run of an empty program (tsl:
#          `do my_main; procedure my_main is end;`, povray: a scene of only
#          its camera, light and background), the best of `runs` (1 by
#          default), in seconds;
#   build: tsl's run at 8 x 6 pixels less the empty run, which is about
#          the making of the scene and of its ray databases; trace: the run
#          at 640 x 480 less the one at 8 x 6 (povray: its own parse and
#          bounding times, and its trace time);
#   peak:  the run's peak resident memory (/usr/bin/time's "Maximum
#          resident set size") in MB;
#   tests per camera ray and per shadow ray: tsl's intersection tests, as
#          it prints them on one thread with TSL_RAY_COUNTS=1;
#   instructions (valgrind's callgrind, one thread, millions) of the
#          build (8 x 6 less empty) and of the trace (640 x 480 less 8 x 6),
#          for counts up to 25,000 only: callgrind is slow. BENCH_COUNTS=0
#          leaves them out.
# Then the scenes of meshes (BENCH_MESHES=0 leaves them out; BENCH_CELLS
# sets the cells along a side, 400 by default): a height
# field z = 0.4 sin 72x cos 72y (degrees) over the same square, 400 x 400
# cells of two triangles (320,000), made by one `mesh` statement from KEPL
# arrays filled by loops, and the same as 320,000 `triangle` statements,
# under the same eye and light with shadows at 640 x 480, beside a povray
# twin (a mesh2 its own loops fill). For each: tsl's run (less the empty
# program) and trace (640 x 480 less 8 x 6) on one thread and on all, its
# peak memory on one and on all, and the instructions of its trace on one
# thread; povray's run less its empty scene, its reported trace time and
# its peak, with +WT1 and on all threads; and for the mesh the peak of a
# program that only declares and fills its arrays. Goal: the mesh's trace
# within povray's on one thread and on all.
# Then the goals: at 250,000 spheres tsl on all threads takes no longer
# than povray on all threads, at 1,000,000 at most half as long, and at
# both it peaks at no more memory,
# and its threads add at most 10 % to its peak on one thread; from 25,000
# to 250,000 spheres tsl's run grows at most 10 times and its trace at
# most 2 times.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tsl=$(realpath -m "${1:-$here/../build/tsl}")
largest=${2:-1000000}
runs=${3:-1}
counts=${BENCH_COUNTS:-1}
[ -x "$tsl" ] || { echo "tsl not found: $tsl"; exit 1; }

need=()
command -v povray >/dev/null || need+=(povray)
[ -x /usr/bin/time ] || need+=(time)
[ "$counts" = 1 ] && ! command -v valgrind >/dev/null && need+=(valgrind)
. "$here/install_needed.sh"
install_needed "${need[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# The head of the tsl programs, and their picture of the object field at
# width x height.
tsl_head() {
  echo "do many;"
  echo "object lamp is transform 10 -10 20  1 0 0  0 1 0  0 0 1; point_light brightness 24.5; end;"
}
tsl_picture() {
  echo "picture many with width = $1; height = $2; background = 0.2 0.3 0.5;"
  echo "  render_mode = shaded; facets = 0; shadows = true; save_pictures = false;"
  echo "  eye = 0 -12 6; lookat = 0 0 0; field_of_view = 60.5; is"
  echo "  lamp; field with color = 0.8 0.3 0.2; end; end;"
}
# The field's tsl program: side x side spheres at width x height.
tsl_field() {
  local side=$1 width=$2 height=$3 file=$work/field-$1-$2.kepl
  {
    tsl_head
    echo "object field is integer i, j; scalar s = 10 / $side;"
    echo "  for i = 0 .. $((side - 1)) do for j = 0 .. $((side - 1)) do"
    echo "    sphere at (-5 + (i + 0.5) * s) (-5 + (j + 0.5) * s) 0 radius (0.4 * s); end; end; end;"
    tsl_picture "$width" "$height"
  } > "$file"
  echo "$file"
}

tsl_empty=$work/empty.kepl
echo "do my_main; procedure my_main is end;" > "$tsl_empty"

pov_head='camera { location <0, -12, 6> look_at <0, 0, 0> sky <0,0,1> up <0,0,1> right <-4/3,0,0> angle 50 }
light_source { <10, -10, 20> color rgb 1 }
background { color rgb <0.2, 0.3, 0.5> }'
pov_empty=$work/empty.pov
echo "$pov_head" > "$pov_empty"
pov_field() {
  local side=$1 file=$work/field-$1.pov
  {
    echo "$pov_head"
    echo "#declare S = 10 / $side;"
    echo "#declare I = 0;"
    echo "#while (I < $side)"
    echo "  #declare J = 0;"
    echo "  #while (J < $side)"
    echo "    sphere { <-5 + (I + 0.5) * S, -5 + (J + 0.5) * S, 0>, 0.4 * S pigment { color rgb <0.8, 0.3, 0.2> } finish { ambient 0.2 diffuse 1 } }"
    echo "    #declare J = J + 1;"
    echo "  #end"
    echo "  #declare I = I + 1;"
    echo "#end"
  } > "$file"
  echo "$file"
}

# One timed run: "seconds peak_MB" of the command (tsl_run and its
# arguments, or a program), its output in $work/out.
timed() {
  if [ "$1" = tsl_run ]; then
    local n=$2
    shift 2
    if [ -n "$n" ]; then set -- env -u DISPLAY TSL_THREADS="$n" "$tsl" "$@"; else set -- env -u DISPLAY -u TSL_THREADS "$tsl" "$@"; fi
  fi
  /usr/bin/time -v -o "$work/time.txt" "$@" > "$work/out" 2>&1
  awk '/Elapsed \(wall clock\)/ { n = split($NF, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; t = s }
       /Maximum resident set size/ { m = $NF / 1024 }
       END { printf "%.3f %.0f\n", t, m }' "$work/time.txt"
}
# The best of `runs` runs: the least time and the least peak.
best() {
  local t m bt="" bm="" r
  for ((r = 0; r < runs; r++)); do
    read -r t m < <(timed "$@")
    if [ -z "$bt" ] || awk -v a="$t" -v b="$bt" 'BEGIN { exit !(a < b) }'; then bt=$t; fi
    if [ -z "$bm" ] || [ "$m" -lt "$bm" ]; then bm=$m; fi
  done
  echo "$bt $bm"
}
# tsl on the given threads (none: all the machine's), headless.
tsl_run() {
  local n=$1
  shift
  if [ -n "$n" ]; then env -u DISPLAY TSL_THREADS="$n" "$tsl" "$@"; else env -u DISPLAY -u TSL_THREADS "$tsl" "$@"; fi
}
minus() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; if (d < 0) d = 0; printf "%.2f", d }'; }
ratio() {
  if [ -z "$1" ] || [ "$1" = - ] || [ -z "$2" ] || [ "$2" = - ]; then echo "-"; return; fi
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'
}
# Instructions of one tsl run on one thread under callgrind.
instructions() {
  local out=$work/callgrind.out
  rm -f "$out"
  (unset DISPLAY; export TSL_THREADS=1
   valgrind --tool=callgrind --callgrind-out-file="$out" "$tsl" "$1" >/dev/null 2>&1) || { echo "-"; return; }
  sed -n 's/^summary: *\([0-9][0-9]*\).*/\1/p; s/^totals: *\([0-9][0-9]*\).*/\1/p' "$out" | head -n 1
}
minus_m() {
  if [ "$1" = - ] || [ "$2" = - ]; then echo "-"; return; fi
  awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; if (d < 0) d = 0; printf "%.1f", d / 1e6 }'
}

# A picture's program at 640 x 480 and at 8 x 6 on the given threads
# (none: all): "empty run, run, peak, run at 8 x 6, name of the row".
tsl_sizes() {
  local threads=$1 big=$2 small=$3 name e tb mb ts
  if [ "$threads" = 1 ]; then name="tsl, 1 thread"; e=$tsl_empty_s; else name="tsl, all threads"; e=$tsl_empty_all_s; fi
  read -r tb mb < <(best tsl_run "$threads" "$big")
  read -r ts _ < <(best tsl_run "$threads" "$small")
  echo "$e $tb $mb $ts $name"
}

read -r tsl_empty_s _ < <(best tsl_run 1 "$tsl_empty")
read -r tsl_empty_all_s _ < <(best tsl_run "" "$tsl_empty")
read -r pov_empty_s _ < <(best povray -D +W640 +H480 +I"$pov_empty" +O"$work/empty.png")
[ "$counts" = 1 ] && empty_instr=$(instructions "$tsl_empty")

printf "%-10s %-16s %8s %8s %8s %9s %10s %10s %11s %11s\n" spheres program "run (s)" "build" "trace" \
  "peak (MB)" "tests/cam" "tests/shdw" "build (Mi)" "trace (Mi)"
declare -A run peak trace
for count in 2500 25000 250000 1000000; do
  [ "$count" -le "$largest" ] || break
  side=$(awk -v n="$count" 'BEGIN { printf "%d", sqrt(n) + 0.5 }')
  spheres=$((side * side))
  big=$(tsl_field "$side" 640 480)
  small=$(tsl_field "$side" 8 6)
  for threads in 1 ""; do
    read -r e tb mb ts name < <(tsl_sizes "$threads" "$big" "$small")
    key=${threads:-all}
    run[$key,$count]=$(minus "$tb" "$e")
    peak[$key,$count]=$mb
    trace[$key,$count]=$(minus "$tb" "$ts")
    build=$(minus "$ts" "$e")
    cam="-" shadow="-" bi="-" ti="-"
    if [ "$threads" = 1 ]; then
      TSL_RAY_COUNTS=1 tsl_run 1 "$big" > "$work/counts" 2>&1
      cam=$(awk '/^ray counts:/ { if ($4 > 0) printf "%.1f", $6 / $4 }' "$work/counts")
      shadow=$(awk '/^ray counts:/ { if ($8 > 0) printf "%.1f", $10 / $8 }' "$work/counts")
      if [ "$counts" = 1 ] && [ "$count" -le 25000 ]; then
        si=$(instructions "$small")
        bi_all=$(instructions "$big")
        bi=$(minus_m "$si" "$empty_instr")
        ti=$(minus_m "$bi_all" "$si")
      fi
    fi
    printf "%-10s %-16s %8s %8s %8s %9s %10s %10s %11s %11s\n" "$spheres" "$name" "${run[$key,$count]}" \
      "$build" "${trace[$key,$count]}" "$mb" "${cam:--}" "${shadow:--}" "$bi" "$ti"
  done
  pov=$(pov_field "$side")
  read -r tp mp < <(best povray -D +W640 +H480 +I"$pov" +O"$work/field.png")
  # povray's own parse and bounding times stand for its build.
  parse=$(awk '/(Parse|Bounding) Time:/ { v = $NF; sub(/^\(/, "", $(NF - 1)); t += $(NF - 1) } END { printf "%.2f", t }' "$work/out")
  ptrace=$(awk '/Trace Time:/ { sub(/^\(/, "", $(NF - 1)); t = $(NF - 1) } END { printf "%.2f", t }' "$work/out")
  run[pov,$count]=$(minus "$tp" "$pov_empty_s")
  peak[pov,$count]=$mp
  printf "%-10s %-16s %8s %8s %8s %9s %10s %10s %11s %11s\n" "$spheres" "povray, all" "${run[pov,$count]}" \
    "$parse" "$ptrace" "$mp" "-" "-" "-" "-"
done

echo
goal() {  # text, value, most
  local verdict=met
  if [ "$2" = - ] || awk -v v="$2" -v m="$3" 'BEGIN { exit !(v > m) }'; then verdict=missed; fi
  printf "%-62s %8s  (at most %s: %s)\n" "$1" "$2" "$3" "$verdict"
}
for count in 250000 1000000; do
  [ -n "${run[all,$count]:-}" ] || continue
  most=1
  [ "$count" = 1000000 ] && most=0.5
  goal "$count: tsl on all threads / povray on all threads, time" "$(ratio "${run[all,$count]}" "${run[pov,$count]}")" "$most"
  goal "$count: tsl on all threads / povray, peak memory" "$(ratio "${peak[all,$count]}" "${peak[pov,$count]}")" 1
  goal "$count: tsl peak memory on all threads / on one" "$(ratio "${peak[all,$count]}" "${peak[1,$count]}")" 1.1
done
if [ -n "${run[1,250000]:-}" ]; then
  for key in 1 all; do
    goal "tsl ($key threads): run at 250000 / at 25000" "$(ratio "${run[$key,250000]}" "${run[$key,25000]}")" 10
    goal "tsl ($key threads): trace at 250000 / at 25000" "$(ratio "${trace[$key,250000]}" "${trace[$key,25000]}")" 2
  done
fi

[ "${BENCH_MESHES:-1}" = 1 ] || exit 0

# The height field's vertices and the statements that make it: a mesh
# from arrays ("mesh"), triangle statements ("triangles") or the arrays
# alone ("arrays"), at width x height.
cells=${BENCH_CELLS:-400}
tsl_height_field() {
  local kind=$1 width=$2 height=$3 file=$work/$1-$2.kepl n=$cells
  local m=$((n + 1))
  {
    tsl_head
    if [ "$kind" = arrays ]; then echo "procedure many is"; else echo "object field is"; fi
    echo "  vector v[1 .. $((m * m))];"
    if [ "$kind" != triangles ]; then
      echo "  integer e[1 .. $((2 * (2 * n * m + n * n)))];"
      echo "  integer f[1 .. $((8 * n * n))];"
    fi
    echo "  integer i, j, k, a; scalar s = 10 / $n, x, y;"
    echo "  for i = 0 .. $n do for j = 0 .. $n do"
    echo "    x = -5 + i * s; y = -5 + j * s;"
    echo "    v[i * $m + j + 1] = x y (0.4 * sin(72 * x) * cos(72 * y)); end; end;"
    if [ "$kind" = triangles ]; then
      echo "  for i = 0 .. $((n - 1)) do for j = 0 .. $((n - 1)) do"
      echo "    a = i * $m + j + 1;"
      echo "    triangle v[a] v[a + $m] v[a + $((m + 1))];"
      echo "    triangle v[a] v[a + $((m + 1))] v[a + 1]; end; end;"
    else
      # Edges: those along x, then along y, then the cells' diagonals.
      echo "  k = 1;"
      echo "  for i = 0 .. $((n - 1)) do for j = 0 .. $n do"
      echo "    e[k] = i * $m + j + 1; e[k + 1] = (i + 1) * $m + j + 1; k = k + 2; end; end;"
      echo "  for i = 0 .. $n do for j = 0 .. $((n - 1)) do"
      echo "    e[k] = i * $m + j + 1; e[k + 1] = i * $m + j + 2; k = k + 2; end; end;"
      echo "  for i = 0 .. $((n - 1)) do for j = 0 .. $((n - 1)) do"
      echo "    e[k] = i * $m + j + 1; e[k + 1] = (i + 1) * $m + j + 2; k = k + 2; end; end;"
      echo "  k = 1;"
      echo "  for i = 0 .. $((n - 1)) do for j = 0 .. $((n - 1)) do"
      echo "    f[k] = i * $m + j + 1; f[k + 1] = $((n * m)) + (i + 1) * $n + j + 1;"
      echo "    f[k + 2] = -($((2 * n * m)) + i * $n + j + 1); f[k + 3] = 0;"
      echo "    f[k + 4] = $((2 * n * m)) + i * $n + j + 1; f[k + 5] = -(i * $m + j + 2);"
      echo "    f[k + 6] = -($((n * m)) + i * $n + j + 1); f[k + 7] = 0; k = k + 8; end; end;"
      [ "$kind" = mesh ] && echo "  mesh v e f;"
    fi
    echo "end;"
    [ "$kind" = arrays ] || tsl_picture "$width" "$height"
  } > "$file"
  echo "$file"
}
pov_height_field() {
  local file=$work/field-mesh.pov n=$cells
  {
    echo "$pov_head"
    echo "#declare N = $n; #declare S = 10 / N;"
    echo "mesh2 {"
    echo "  vertex_vectors { (N + 1) * (N + 1)"
    echo "    #declare I = 0; #while (I <= N) #declare J = 0; #while (J <= N)"
    echo "      #declare X = -5 + I * S; #declare Y = -5 + J * S;"
    echo "      , <X, Y, 0.4 * sin(radians(72 * X)) * cos(radians(72 * Y))>"
    echo "    #declare J = J + 1; #end #declare I = I + 1; #end }"
    echo "  face_indices { 2 * N * N"
    echo "    #declare I = 0; #while (I < N) #declare J = 0; #while (J < N)"
    echo "      #declare A = I * (N + 1) + J;"
    echo "      , <A, A + N + 1, A + N + 2>, <A, A + N + 2, A + 1>"
    echo "    #declare J = J + 1; #end #declare I = I + 1; #end }"
    echo "  pigment { color rgb <0.8, 0.3, 0.2> } finish { ambient 0.2 diffuse 1 }"
    echo "}"
  } > "$file"
  echo "$file"
}
pov_trace_time() {
  awk '/Trace Time:/ { sub(/^\(/, "", $(NF - 1)); t = $(NF - 1) } END { printf "%.2f", t }' "$work/out"
}

echo
printf "%-12s %-16s %8s %8s %9s %11s\n" scene program "run (s)" "trace" "peak (MB)" "trace (Mi)"
declare -A mesh_trace
for kind in mesh triangles; do
  big=$(tsl_height_field "$kind" 640 480)
  small=$(tsl_height_field "$kind" 8 6)
  for threads in 1 ""; do
    read -r e tb mb ts name < <(tsl_sizes "$threads" "$big" "$small")
    mesh_trace[$kind,${threads:-all}]=$(minus "$tb" "$ts")
    ti="-"
    if [ "$threads" = 1 ] && [ "$counts" = 1 ]; then
      ti=$(minus_m "$(instructions "$big")" "$(instructions "$small")")
    fi
    printf "%-12s %-16s %8s %8s %9s %11s\n" "$kind" "$name" "$(minus "$tb" "$e")" \
      "${mesh_trace[$kind,${threads:-all}]}" "$mb" "$ti"
  done
done
read -r _ ma < <(best tsl_run 1 "$(tsl_height_field arrays 0 0)")
printf "%-12s %-16s %8s %8s %9s %11s\n" "arrays" "tsl, 1 thread" "-" "-" "$ma" "-"
pov=$(pov_height_field)
for threads in 1 ""; do
  if [ "$threads" = 1 ]; then name="povray, 1"; opt=+WT1; else name="povray, all"; opt=""; fi
  read -r tp mp < <(best povray -D $opt +W640 +H480 +I"$pov" +O"$work/field.png")
  mesh_trace[pov,${threads:-all}]=$(pov_trace_time)
  printf "%-12s %-16s %8s %8s %9s %11s\n" "mesh" "$name" "$(minus "$tp" "$pov_empty_s")" \
    "${mesh_trace[pov,${threads:-all}]}" "$mp" "-"
done
echo
goal "mesh: tsl's trace / povray's, one thread" "$(ratio "${mesh_trace[mesh,1]}" "${mesh_trace[pov,1]}")" 1
goal "mesh: tsl's trace / povray's, all threads" "$(ratio "${mesh_trace[mesh,all]}" "${mesh_trace[pov,all]}")" 1
