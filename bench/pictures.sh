#!/bin/bash
# The picture benchmark: the scene of examples/spheres.kepl (a 5 x 5 grid
# of spheres over a floor, one point light) at 640 x 480, rendered by tsl
# in wireframe, hidden line, and shaded with face, vertex and pixel
# shading, under the built-in shading and with a KEPL checker shader on
# the floor, and ray traced (facets 0) with the built-in shading, with the
# checker shader, with shadows, and with shadows, reflections and shaders
# as in povray's spheres.pov, side by side with two peers: Mesa's
# software OpenGL drawing the same scene with Gouraud lighting
# (gl_spheres.c, one thread, under an Xvfb this script starts and stops)
# and povray ray tracing spheres_plain.pov with its light made shadowless
# (derived here), spheres_plain.pov as it is, and spheres.pov (+WT1).
# Then the same grid widened to 158 x 158 spheres (24,964) over a floor
# and an eye scaled by 158 / 5, z-buffered by tsl and by OpenGL
# (bench/gl_field.c, built here); a flat field of 158 x 158 and of 50 x 50
# spheres seen from above, ray traced at 640 x 480 and at 8 x 6, for its
# trace time and the time that building its scene takes; and a scene of
# 1,000, 10,000 and 100,000 spheres nested in groups of ten, ray traced
# whole and through a window of the same size at its centre, whose trace
# times should grow with the logarithm of the count. The ray-traced
# pictures are also timed on 1, 2, 4 and 8 threads and on all the
# machine's (TSL_THREADS), beside povray on all threads, with the load
# average before and after those runs; the one with shadows, reflections
# and shaders also at 1920 x 1440. Last, the same shaders under three
# lights with two mirrors, beside a povray twin (bench/scenes.sh).
#
#   bench/pictures.sh [path of tsl] [runs] [folder of the peers' inputs]
#
# A tsl time is a render time: the best whole run of `runs` (5 by default)
# less the best run of the same picture with nothing in it, both on one
# thread unless the figure names its threads (the empty run is then still
# on one); on threads it is the whole run less the best run of the empty
# program instead, beside the first figure; povray's is
# its best reported trace time of as many runs, OpenGL's the mean frame
# of 20 frames (of `runs` frames for the field). The peers are
# installed with apt-get when missing; they are not dependencies of tsl.
#
# Instruction counts (valgrind's callgrind), which do not move with the
# machine's load, stand beside the times: each goal picture is run once
# under callgrind, whole and with nothing in it, at 640 x 480 as timed,
# and its count is the difference; povray's count is that of its scene
# less that of the scene without its objects, OpenGL's that of two frames
# less one. BENCH_COUNTS=0 in the environment leaves the counts out;
# BENCH_COUNT_LIMIT (seconds, 900 by default) ends a counted run that
# takes longer, whose count is then given as "-".
#
# Goals, printed as the ratio of the times and of the instructions, each
# with the largest ratio that meets it:
#   vertex shading at facets 16 / the OpenGL frame at the same geometry
#   (facets n draws 2n x n quads a sphere, as gluSphere with 2n slices
#   and n stacks: the frame at 32 slices), at most 1; the same for the
#   field of 158 x 158 spheres, at most 1;
#   pixel shading with the KEPL shader / povray on spheres_plain.pov, 0.6;
#   ray traced with the built-in shading / povray on the shadowless
#   scene, 0.6; with the checker shader / the same, 1; with shadows /
#   spheres_plain.pov, 0.7; with shadows, reflections and shaders /
#   spheres.pov, 1.3;
#   on all threads, over povray on all threads: ray traced with the
#   built-in shading, 0.5; with shadows, 0.7; with shadows, reflections
#   and shaders, 1; the shadowed picture on 8 threads over on 1, at most
#   1/5 (a speed-up of 5, with the load average below 1), and at 1920 x
#   1440 at most 1/6, with its ratio to povray at that size, 0.7, and on
#   one thread over povray +WT1 at that size, 0.7; the empty
#   picture on all threads over on one, at most 1, and its page faults,
#   at most 1.25;
#   the traced field of 158 x 158: building its scene for the 8 x 6
#   picture / for the 640 x 480 one, at most 1 (instructions of the
#   database preparation, which the times do not separate), and the
#   build at 158 x 158 / at 50 x 50, at most 10;
#   Lua's function calls per second (bench/shader.lua) / the KEPL shader's
#   calls per second under pixel shading, over 2, at most 1.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tsl=$(realpath -m "${1:-$here/../build/tsl}")
runs=${2:-5}
peers=$(realpath -m "${3:-$here/../../shared/bench}")
scene=$here/../examples/spheres.kepl
[ -x "$tsl" ] || { echo "tsl not found: $tsl"; exit 1; }
[ -f "$peers/gl_spheres.c" ] || { echo "peers' inputs not found in $peers"; exit 1; }
counts=${BENCH_COUNTS:-1}
count_limit=${BENCH_COUNT_LIMIT:-900}
[ "$counts" = 0 ] || counts=1

need=()
command -v povray >/dev/null || need+=(povray)
command -v Xvfb >/dev/null || need+=(xvfb)
[ -f /usr/include/GL/glut.h ] || need+=(freeglut3-dev)
[ -f /usr/include/GL/glu.h ] || need+=(libglu1-mesa-dev)
ls /usr/lib/*/dri/swrast_dri.so >/dev/null 2>&1 || need+=(libgl1-mesa-dri)
[ "$counts" = 1 ] && ! command -v valgrind >/dev/null && need+=(valgrind)
. "$here/install_needed.sh"
install_needed "${need[@]}"

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
. "$here/scenes.sh"

# Best wall time of a tsl run, in microseconds, on the threads of the
# second argument (1 by default: the one-thread figures and their goals).
best_time() {
  local best="" t0 t1 t n=${2:-1}
  for ((r = 0; r < runs; r++)); do
    t0=$(date +%s%N)
    env -u DISPLAY TSL_THREADS="$n" "$tsl" "$1" >/dev/null 2>&1
    t1=$(date +%s%N)
    t=$(( (t1 - t0) / 1000 ))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}

# Render time of a picture in milliseconds, on one thread or on the
# threads of the environment's threads; the empty twin always runs on one
# thread, so that the wake-ups of threads with nothing to do are charged
# to the picture.
render_ms() { pair_ms "$(variant "$@" full)" "$(variant "$@" empty)"; }
# The same for a picture's file and its empty twin's.
pair_ms() {
  local full empty
  full=$(best_time "$1" "${threads:-1}")
  empty=$(best_time "$2" 1)
  awk -v f="$full" -v e="$empty" 'BEGIN { t = (f - e) / 1000; if (t < 0) t = 0; printf "%.1f", t }'
}

# Instruction counts. count_run runs a command once under callgrind and
# prints the instructions of the whole run, or nothing when it fails or
# outlasts the limit; the profile stays in $work/callgrind.out.
count_run() {
  local out=$work/callgrind.out
  rm -f "$out"
  if ! timeout "$count_limit" valgrind --tool=callgrind --callgrind-out-file="$out" "$@" >/dev/null 2>&1; then
    rm -f "$out"
    return
  fi
  sed -n 's/^summary: *\([0-9][0-9]*\).*/\1/p; s/^totals: *\([0-9][0-9]*\).*/\1/p' "$out" | head -n 1
}
# The instructions spent inside the named functions (with what they
# call) in the last profile; nothing without one or when none is found.
count_inside() {
  [ -f "$work/callgrind.out" ] || return
  callgrind_annotate --inclusive=yes --threshold=100 "$work/callgrind.out" 2>/dev/null |
    awk -v names="$*" 'BEGIN { n = split(names, name, " ") }
      { for (i = 1; i <= n; i++) if (!(i in seen) && index($0, ":" name[i] "(")) {
          seen[i] = 1; c = $1; gsub(",", "", c); sum += c; found = 1 } }
      END { if (found) printf "%.0f\n", sum }'
}
# The database preparation of a picture: its bounds and previews, the ray
# tracer's octrees and the screen bins.
database_functions="precalc_picture build_previews make_voxels make_boxels"
# tsl runs headless on one thread (callgrind must see tsl itself, not env).
tsl_count() { (unset DISPLAY; export TSL_THREADS=1; count_run "$tsl" "$1"); }
# a less b, in millions; "-" when either is missing.
minus_m() {
  if [ -n "$1" ] && [ -n "$2" ] && [ "$1" != - ] && [ "$2" != - ]; then
    awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; if (d < 0) d = 0; printf "%.1f", d / 1e6 }'
  else
    echo "-"
  fi
}
# The instructions of a picture (a file and its empty twin) in millions.
# A run over the limit leaves out its twin.
render_count() {
  [ "$counts" = 1 ] || { echo "-"; return; }
  local full
  full=$(tsl_count "$1")
  if [ -n "$full" ]; then minus_m "$full" "$(tsl_count "$2")"; else echo "-"; fi
}

ratio() {
  if [ -z "$1" ] || [ "$1" = - ] || [ -z "$2" ] || [ "$2" = - ]; then echo "-"; return; fi
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'
}

cd "$work" || exit 1
cc -O2 "$peers/gl_spheres.c" -o gl_spheres -lglut -lGLU -lGL || { echo "gl_spheres does not build"; exit 1; }
cc -O2 "$here/gl_field.c" -o gl_field -lglut -lGLU -lGL || { echo "gl_field does not build"; exit 1; }
# The shadowless twin of spheres_plain.pov and, for the counts, the
# povray scenes without their objects.
sed 's/^\(light_source {.*\) }$/\1 shadowless }/' "$peers/spheres_plain.pov" > "$work/spheres_shadowless.pov"
grep -q '^light_source {.* shadowless }$' "$work/spheres_shadowless.pov" ||
  { echo "no light_source line to make shadowless in spheres_plain.pov"; exit 1; }
sed '/^plane /d; /sphere {/d' "$peers/spheres_plain.pov" > "$work/spheres_plain_empty.pov"
sed '/^plane /d; /sphere {/d' "$peers/spheres.pov" > "$work/spheres_empty.pov"
field_side=158
field_count=$((field_side * field_side))
display_number=$(( 90 + RANDOM % 400 ))
Xvfb ":$display_number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1
gl_ms() { LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=1 DISPLAY=":$display_number" ./gl_spheres "$1" 20 | tail -n 1; }
gl16=$(gl_ms 16)
gl32=$(gl_ms 32)
gl_field_ms=$(LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=1 DISPLAY=":$display_number" ./gl_field "$field_side" 32 "$runs" | tail -n 1)
# The instructions of one OpenGL frame: two frames less one.
gl_count() {
  [ "$counts" = 1 ] || { echo "-"; return; }
  (
    export LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=1 DISPLAY=":$display_number"
    two=$(count_run "$@" 1)
    if [ -n "$two" ]; then minus_m "$two" "$(count_run "$@" 0)"; else echo "-"; fi
  )
}
gl32_count=$(gl_count ./gl_spheres 32)
gl_field_count=$(gl_count ./gl_field "$field_side" 32)
kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=""
# povray's best reported trace time of `runs` runs of a scene, in ms, on
# one thread or on the threads of the second argument, at 640 x 480 or at
# the width and height of the third and fourth.
pov_best_ms() {
  local r s all=""
  for ((r = 0; r < runs; r++)); do
    s=$(povray +WT"${2:-1}" -D +W"${3:-640}" +H"${4:-480}" +I"$1" +O"$work/pov.png" 2>&1 |
      sed -n 's/.*Trace Time:.*(\([0-9.]*\) seconds).*/\1/p')
    all="$all ${s:-0}"
  done
  echo "$all" | awk '{ b = -1; for (i = 1; i <= NF; i++) if ($i > 0 && (b < 0 || $i < b)) b = $i;
    printf "%.1f", (b < 0 ? 0 : b) * 1000 }'
}
# povray's instructions for a scene less those for the scene without its
# objects, in millions.
pov_count() {
  [ "$counts" = 1 ] || { echo "-"; return; }
  local full
  full=$(count_run povray +WT1 -D +W640 +H480 +I"$1" +O"$work/pov.png")
  if [ -n "$full" ]; then
    minus_m "$full" "$(count_run povray +WT1 -D +W640 +H480 +I"$2" +O"$work/pov.png")"
  else
    echo "-"
  fi
}
pov_ms=$(pov_best_ms "$peers/spheres_plain.pov")
pov_full_ms=$(pov_best_ms "$peers/spheres.pov")
pov_shadowless_ms=$(pov_best_ms "$work/spheres_shadowless.pov")
pov_count_plain=$(pov_count "$peers/spheres_plain.pov" "$work/spheres_plain_empty.pov")
pov_count_full=$(pov_count "$peers/spheres.pov" "$work/spheres_empty.pov")
pov_count_shadowless=$(pov_count "$work/spheres_shadowless.pov" "$work/spheres_plain_empty.pov")
# The povray scene a ray-traced tsl variant is matched with: spheres.pov
# for "full", spheres_plain.pov for "shadows", else its shadowless twin.
peer_of() {
  case "$1" in
    full) echo "$pov_full_ms" ;;
    shadows) echo "$pov_ms" ;;
    *) echo "$pov_shadowless_ms" ;;
  esac
}

if [ "$counts" = 1 ]; then
  echo "instructions (callgrind, one run each, at 640 x 480 as timed; a run over $count_limit s is \"-\"), in millions"
else
  echo "instructions not counted (BENCH_COUNTS=0)"
fi
printf "%-34s %10s %12s %12s %12s\n" picture "time (ms)" "/ gl 16" "/ povray" "instr (M)"
printf "%-34s %10s %12s %12s %12s\n" "peer: OpenGL frame, 16 slices" "$gl16" "" "" ""
printf "%-34s %10s %12s %12s %12s\n" "peer: OpenGL frame, 32 slices" "$gl32" "" "" "$gl32_count"
printf "%-34s %10s %12s %12s %12s\n" "peer: povray trace (+WT1)" "$pov_ms" "" "" "$pov_count_plain"
printf "%-34s %10s %12s %12s %12s\n" "peer: povray spheres.pov" "$pov_full_ms" "" "" "$pov_count_full"
printf "%-34s %10s %12s %12s %12s\n" "peer: povray, light shadowless" "$pov_shadowless_ms" "" "" "$pov_count_shadowless"
declare -A times instr
# The z-buffer pictures of the goals are counted (the ray-traced ones
# all are).
counted() {
  case "$1" in
    "shaded vertex_shading 16 plain" | "shaded pixel_shading 16 checker") return 0 ;;
    *) return 1 ;;
  esac
}
for shader in plain checker; do
  for picture in "wireframe vertex_shading 16" "hidden_line vertex_shading 16" \
                 "shaded face_shading 16" "shaded vertex_shading 16" "shaded pixel_shading 16" \
                 "shaded vertex_shading 32"; do
    set -- $picture
    [ "$1" != shaded ] && [ "$shader" = checker ] && continue
    t=$(render_ms "$1" "$2" "$3" "$shader")
    times["$1 $2 $3 $shader"]=$t
    n=""
    if counted "$1 $2 $3 $shader"; then
      n=$(render_count "$(variant "$1" "$2" "$3" "$shader" full)" "$(variant "$1" "$2" "$3" "$shader" empty)")
      instr["$1 $2 $3 $shader"]=$n
    fi
    printf "%-34s %10s %12s %12s %12s\n" "$1 ${2%_shading} facets $3 $shader" "$t" \
      "$(ratio "$t" "$gl16")" "$(ratio "$t" "$pov_ms")" "$n"
  done
done
for shader in plain checker shadows full; do
  t=$(render_ms shaded pixel_shading 0 "$shader")
  times["ray traced $shader"]=$t
  n=$(render_count "$(variant shaded pixel_shading 0 "$shader" full)" "$(variant shaded pixel_shading 0 "$shader" empty)")
  instr["ray traced $shader"]=$n
  printf "%-34s %10s %12s %12s %12s\n" "ray traced $shader" "$t" "$(ratio "$t" "$gl16")" \
    "$(ratio "$t" "$(peer_of "$shader")")" "$n"
done

# The ray-traced pictures on threads: each render time on 1, 2, 4 and 8
# threads and on all the machine's, less the empty twin on one thread and
# less a run of the empty program (start-up and the parse of kepl_prims
# only, the figure the goals on threads take: the per-pixel costs of a
# picture stay in it, as they do in povray's trace time); its speed-up
# over one thread, and over povray's trace on all threads. Then the empty
# picture on the same threads, less the empty program, with its page
# faults (perf stat, when it is there).
all_threads=$(nproc 2>/dev/null || echo 1)
thread_counts="1 2 4 8"
case " $thread_counts " in *" $all_threads "*) ;; *) thread_counts="$thread_counts $all_threads" ;; esac
pov_all_ms=$(pov_best_ms "$peers/spheres_plain.pov" "$all_threads")
pov_all_full_ms=$(pov_best_ms "$peers/spheres.pov" "$all_threads")
pov_all_shadowless_ms=$(pov_best_ms "$work/spheres_shadowless.pov" "$all_threads")
pov_all_large_ms=$(pov_best_ms "$peers/spheres_plain.pov" "$all_threads" 1920 1440)
pov_large_ms=$(pov_best_ms "$peers/spheres_plain.pov" 1 1920 1440)
peer_all_of() {
  case "$1" in
    full) echo "$pov_all_full_ms" ;;
    shadows) echo "$pov_all_ms" ;;
    *) echo "$pov_all_shadowless_ms" ;;
  esac
}
load_before=$(cut -d ' ' -f 1 /proc/loadavg)
echo
printf "%-34s %10s %12s %12s %12s\n" "ray traced on threads" "time (ms)" "speed-up" "/ povray all" ""
printf "%-34s %10s %12s %12s %12s\n" "peer: povray trace, $all_threads threads" "$pov_all_ms" "" "" ""
printf "%-34s %10s %12s %12s %12s\n" "peer: povray spheres.pov, $all_threads threads" "$pov_all_full_ms" "" "" ""
printf "%-34s %10s %12s %12s %12s\n" "peer: povray shadowless, $all_threads threads" "$pov_all_shadowless_ms" "" "" ""
printf "%-34s %10s %12s %12s %12s\n" "peer: povray 1920 x 1440, $all_threads thr." "$pov_all_large_ms" "" "" ""
printf "%-34s %10s %12s %12s %12s\n" "peer: povray 1920 x 1440 (+WT1)" "$pov_large_ms" "" "" ""
printf 'do my_main;\nprocedure my_main is end;\n' > "$work/empty_program.kepl"
empty_program_us=$(best_time "$work/empty_program.kepl")
# A run's best time on the threads given, less the empty program's, in ms.
less_empty_program_ms() {
  awk -v f="$(best_time "$1" "$2")" -v e="$empty_program_us" \
    'BEGIN { t = (f - e) / 1000; if (t < 0) t = 0; printf "%.1f", t }'
}
# The fewest page faults of a run on the threads given, or "-".
page_faults() {
  command -v perf >/dev/null || { echo "-"; return; }
  local best="" f
  for ((r = 0; r < runs; r++)); do
    f=$(env -u DISPLAY TSL_THREADS="$2" perf stat -x, -e page-faults "$tsl" "$1" 2>&1 >/dev/null |
        awk -F, '/page-faults/ { print $1 }')
    case "$f" in '' | *[!0-9]*) echo "-"; return ;; esac
    if [ -z "$best" ] || [ "$f" -lt "$best" ]; then best=$f; fi
  done
  echo "$best"
}
printf "%-34s %10s %12s %12s %12s\n" "" "" "" "" "less empty"
printf "%-34s %10s %12s %12s %12s\n" "" "" "" "" "picture (ms)"
declare -A threaded threaded_picture
for shader in plain shadows full; do
  for n in $thread_counts; do
    threaded_picture["$shader $n"]=$(threads=$n render_ms shaded pixel_shading 0 "$shader")
    t=$(less_empty_program_ms "$(variant shaded pixel_shading 0 "$shader" full)" "$n")
    threaded["$shader $n"]=$t
    printf "%-34s %10s %12s %12s %12s\n" "ray traced $shader, $n threads" "$t" \
      "$(ratio "${threaded[$shader 1]}" "$t")" "$(ratio "$t" "$(peer_all_of "$shader")")" \
      "${threaded_picture[$shader $n]}"
  done
done
# The shadowed picture at 1920 x 1440, where the per-pixel work outweighs
# what the threads cost once per picture.
large=$work/shadows-1920x1440.kepl
sed -e 's/^\twidth = 640;$/\twidth = 1920;/' -e 's/^\theight = 480;$/\theight = 1440;/' \
  "$(variant shaded pixel_shading 0 shadows full)" > "$large"
grep -q '^	width = 1920;$' "$large" || { echo "no width to widen in the scene"; exit 1; }
declare -A large_ms
for n in $thread_counts; do
  large_ms[$n]=$(less_empty_program_ms "$large" "$n")
  printf "%-34s %10s %12s %12s %12s\n" "shadows 1920 x 1440, $n threads" "${large_ms[$n]}" \
    "$(ratio "${large_ms[1]}" "${large_ms[$n]}")" "$(ratio "${large_ms[$n]}" "$pov_all_large_ms")" ""
done
# With shadows, reflections and shaders at 1920 x 1440, beside povray's
# spheres.pov at that size, on one thread and on all.
large_full=$work/full-1920x1440.kepl
sed -e 's/^\twidth = 640;$/\twidth = 1920;/' -e 's/^\theight = 480;$/\theight = 1440;/' \
  "$(variant shaded pixel_shading 0 full full)" > "$large_full"
pov_large_full_ms=$(pov_best_ms "$peers/spheres.pov" 1 1920 1440)
pov_all_large_full_ms=$(pov_best_ms "$peers/spheres.pov" "$all_threads" 1920 1440)
printf "%-34s %10s %12s %12s %12s\n" "peer: spheres.pov 1920 x 1440 +WT1" "$pov_large_full_ms" "" "" ""
printf "%-34s %10s %12s %12s %12s\n" "peer: the same, $all_threads threads" "$pov_all_large_full_ms" "" "" ""
declare -A large_full_ms
for n in 1 "$all_threads"; do
  large_full_ms[$n]=$(less_empty_program_ms "$large_full" "$n")
  peer=$pov_large_full_ms
  [ "$n" = 1 ] || peer=$pov_all_large_full_ms
  printf "%-34s %10s %12s %12s %12s\n" "full 1920 x 1440, $n threads" "${large_full_ms[$n]}" \
    "$(ratio "${large_full_ms[1]}" "${large_full_ms[$n]}")" "$(ratio "${large_full_ms[$n]}" "$peer")" ""
done
printf "%-34s %10s %12s\n" "empty picture" "time (ms)" "page faults"
declare -A empty_ms empty_faults
empty_picture=$(variant shaded pixel_shading 0 plain empty)
for n in $thread_counts; do
  empty_ms[$n]=$(less_empty_program_ms "$empty_picture" "$n")
  empty_faults[$n]=$(page_faults "$empty_picture" "$n")
  printf "%-34s %10s %12s\n" "empty picture, $n threads" "${empty_ms[$n]}" "${empty_faults[$n]}"
done
load_after=$(cut -d ' ' -f 1 /proc/loadavg)
echo "load average: $load_before before the runs on threads, $load_after after ($all_threads processors)"

shadow_px=$(awk -v s="${instr[ray traced shadows]}" -v p="${instr[ray traced plain]}" \
  'BEGIN { if (s != "-" && p != "-" && s != "" && p != "") printf "%.0f", (s - p) * 1e6 / (640 * 480); else print "-" }')
echo "instructions that shadows add a pixel (shadows less plain, over 640 x 480): $shadow_px"

# A shader with three lights and two mirrors (mirrors, bench/scenes.sh)
# beside its povray twin: on one thread less its empty twin, as the
# ray-traced pictures above, with the instructions of both; on all
# threads less the empty program.
mirrors_full=$(mirrors full)
mirrors_empty=$(mirrors empty)
mirrors_pov_full=$(mirrors_pov "$peers")
mirrors_pov_empty=$(mirrors_pov "$peers" empty)
mirrors_ms=$(pair_ms "$mirrors_full" "$mirrors_empty")
mirrors_instr=$(render_count "$mirrors_full" "$mirrors_empty")
mirrors_all_ms=$(less_empty_program_ms "$mirrors_full" "$all_threads")
pov_mirrors_ms=$(pov_best_ms "$mirrors_pov_full")
pov_mirrors_count=$(pov_count "$mirrors_pov_full" "$mirrors_pov_empty")
pov_mirrors_all_ms=$(pov_best_ms "$mirrors_pov_full" "$all_threads")
echo
printf "%-34s %10s %12s %12s %12s\n" "three lights and two mirrors" "time (ms)" "/ povray" "instr (M)" "/ povray"
printf "%-34s %10s %12s %12s %12s\n" "peer: povray (+WT1)" "$pov_mirrors_ms" "" "$pov_mirrors_count" ""
printf "%-34s %10s %12s %12s %12s\n" "ray traced, 1 thread" "$mirrors_ms" \
  "$(ratio "$mirrors_ms" "$pov_mirrors_ms")" "$mirrors_instr" "$(ratio "$mirrors_instr" "$pov_mirrors_count")"
printf "%-34s %10s %12s %12s %12s\n" "peer: povray, $all_threads threads" "$pov_mirrors_all_ms" "" "" ""
printf "%-34s %10s %12s %12s %12s\n" "ray traced, $all_threads threads" "$mirrors_all_ms" \
  "$(ratio "$mirrors_all_ms" "$pov_mirrors_all_ms")" "" ""

# The grid widened to a field of 158 x 158 spheres, z-buffered with vertex
# shading at facets 16, and its OpenGL twin at 32 slices.
echo
printf "%-34s %10s %12s %12s %12s\n" "field of $field_count spheres" "time (ms)" "/ gl field" "" "instr (M)"
printf "%-34s %10s %12s %12s %12s\n" "peer: OpenGL frame, 32 slices" "$gl_field_ms" "" "" "$gl_field_count"
field_full=$(field_variant "$field_side" shaded vertex_shading 16 plain full)
field_empty=$(field_variant "$field_side" shaded vertex_shading 16 plain empty)
field_full_us=$(best_time "$field_full")
field_empty_us=$(best_time "$field_empty")
field_ms=$(awk -v f="$field_full_us" -v e="$field_empty_us" 'BEGIN { t = (f - e) / 1000; if (t < 0) t = 0; printf "%.1f", t }')
field_instr=$(render_count "$field_full" "$field_empty")
printf "%-34s %10s %12s %12s %12s\n" "shaded vertex facets 16 plain" "$field_ms" "$(ratio "$field_ms" "$gl_field_ms")" "" "$field_instr"

# The flat field traced: the 640 x 480 run's whole time, its trace time
# (that run less the 8 x 6 one; 0 while building the 8 x 6 picture takes
# longer) and its build time (the 8 x 6 run's whole time). Counted, the
# build is the 8 x 6 run's whole count less its empty twin's, and the
# database preparation of each picture (its bounds and previews, the
# octrees and the screen bins) is counted apart in both runs.
echo
printf "%-34s %10s %12s %12s %12s %12s %12s\n" "flat field, ray traced" "run (ms)" "trace (ms)" "build (ms)" \
  "build (M)" "db 640 (M)" "db 8x6 (M)"
declare -A build_ms build_instr db640 db8
for side in 50 "$field_side"; do
  whole=$(best_time "$(traced_field "$side" 640 480)")
  small=$(best_time "$(traced_field "$side" 8 6)")
  trace=$(awk -v f="$whole" -v e="$small" 'BEGIN { t = (f - e) / 1000; if (t < 0) t = 0; printf "%.1f", t }')
  build_ms[$side]=$(awk -v t="$small" 'BEGIN { printf "%.1f", t / 1000 }')
  build_instr[$side]="-"; db640[$side]="-"; db8[$side]="-"
  if [ "$counts" = 1 ]; then
    n=$(tsl_count "$(traced_field "$side" 640 480)")
    [ -n "$n" ] && db640[$side]=$(minus_m "$(count_inside $database_functions)" 0)
    n=$(tsl_count "$(traced_field "$side" 8 6)")
    [ -n "$n" ] && db8[$side]=$(minus_m "$(count_inside $database_functions)" 0)
    [ -n "$n" ] && build_instr[$side]=$(minus_m "$n" "$(tsl_count "$(traced_field "$side" 8 6 empty)")")
  fi
  printf "%-34s %10s %12s %12s %12s %12s %12s\n" "$((side * side)) spheres ($side x $side)" \
    "$(awk -v t="$whole" 'BEGIN { printf "%.1f", t / 1000 }')" "$trace" "${build_ms[$side]}" \
    "${build_instr[$side]}" "${db640[$side]}" "${db8[$side]}"
done

nested_ms() {
  local full empty
  full=$(best_time "$(nested "$1" 640 480 "${2:-whole}")")
  empty=$(best_time "$(nested "$1" 8 6 "${2:-whole}")")
  awk -v f="$full" -v e="$empty" 'BEGIN { t = (f - e) / 4000; if (t < 0) t = 0; printf "%.1f", t }'
}
# The pixels of the 640 x 480 picture that are not its background.
nested_covered() {
  local file
  file=$(nested "$1" 640 480 "${2:-whole}")
  sed -i 's/^do nested, nested, nested, nested;/do nested;/; s/save_pictures = false;/save_pictures = true; file_format = raw_format;/' "$file"
  (cd "$work" && env -u DISPLAY "$tsl" "$file" >/dev/null 2>&1)
  od -An -v -tu1 -w3 "$work/nest0000.raw" | awk '!($1 == 51 && $2 == 76 && $3 == 127) { n++ } END { print n + 0 }'
  rm -f "$work/nest0000.raw"
}
for view in whole window; do
  echo
  printf "%-34s %10s %12s %12s %12s\n" "nested spheres, ray traced, $view" "trace (ms)" "/ 1,000" "covered px" "us / px"
  base=""
  for count in 1000 10000 100000; do
    t=$(nested_ms "$count" "$view")
    covered=$(nested_covered "$count" "$view")
    [ -z "$base" ] && base=$t
    printf "%-34s %10s %12s %12s %12s\n" "$count spheres" "$t" "$(ratio "$t" "$base")" "$covered" \
      "$(awk -v t="$t" -v c="$covered" 'BEGIN { if (c > 0) printf "%.2f", t * 1000 / c; else print "-" }')"
  done
done

# The shader's calls: one a visible floor pixel under pixel shading,
# counted by a shader that writes a character a call.
counting=$(variant shaded pixel_shading 16 checker full)
sed -i 's/^\tc = (dark/\twrite '"'"'x'"'"';\n\tc = (dark/' "$counting"
calls=$(env -u DISPLAY "$tsl" "$counting" 2>/dev/null | tr -cd x | wc -c)
shader_ms=$(awk -v a="${times[shaded pixel_shading 16 checker]}" -v b="${times[shaded pixel_shading 16 plain]}" \
  'BEGIN { printf "%.1f", a - b }')
kepl_rate=$(awk -v c="$calls" -v t="$shader_ms" 'BEGIN { if (t > 0) printf "%.0f", c / (t / 1000); else print 0 }')
lua_rate=""
if command -v lua5.4 >/dev/null; then
  lua_calls=$((640 * 480))
  t0=$(date +%s%N); lua5.4 "$here/shader.lua" >/dev/null; t1=$(date +%s%N)
  lua_rate=$(awk -v c="$lua_calls" -v t="$(( (t1 - t0) / 1000 ))" 'BEGIN { printf "%.0f", c / (t / 1e6) }')
fi

echo
echo "shader calls under pixel shading: $calls in $shader_ms ms over the built-in shading: $kepl_rate a second"
[ -n "$lua_rate" ] && echo "Lua 5.4 calling a function of the same body: $lua_rate a second"
echo
echo "goals: the ratio of the times and of the instructions, and the largest ratio that meets the goal:"
printf "  %-66s %8s %8s %8s\n" "" time instr "at most"
goal() { printf "  %-66s %8s %8s %8s\n" "$1" "$2" "$3" "$4"; }
goal "vertex shading, facets 16, over the OpenGL frame, 32 slices" \
  "$(ratio "${times[shaded vertex_shading 16 plain]}" "$gl32")" \
  "$(ratio "${instr[shaded vertex_shading 16 plain]}" "$gl32_count")" 1
goal "the same, field of $field_count spheres, over its OpenGL frame" \
  "$(ratio "$field_ms" "$gl_field_ms")" "$(ratio "$field_instr" "$gl_field_count")" 1
goal "pixel shading with the KEPL shader, over povray" \
  "$(ratio "${times[shaded pixel_shading 16 checker]}" "$pov_ms")" \
  "$(ratio "${instr[shaded pixel_shading 16 checker]}" "$pov_count_plain")" 0.6
# Each ray-traced picture over povray on its scene, with its goal.
peer_name() {
  case "$1" in
    full) echo "spheres.pov" ;;
    shadows) echo "spheres_plain.pov" ;;
    *) echo "spheres_plain.pov, shadowless" ;;
  esac
}
peer_count_of() {
  case "$1" in
    full) echo "$pov_count_full" ;;
    shadows) echo "$pov_count_plain" ;;
    *) echo "$pov_count_shadowless" ;;
  esac
}
for traced in "plain 0.6" "checker 1" "shadows 0.7" "full 1.3"; do
  set -- $traced
  goal "ray traced, $1, over povray on $(peer_name "$1")" \
    "$(ratio "${times[ray traced $1]}" "$(peer_of "$1")")" \
    "$(ratio "${instr[ray traced $1]}" "$(peer_count_of "$1")")" "$2"
done
for traced in "plain 0.5" "shadows 0.7" "full 1"; do
  set -- $traced
  goal "ray traced, $1, $all_threads threads, over povray on $all_threads threads" \
    "$(ratio "${threaded[$1 $all_threads]}" "$(peer_all_of "$1")")" "-" "$2"
done
goal "ray traced, shadows, 8 threads over 1 thread (a speed-up of 5)" \
  "$(ratio "${threaded[shadows 8]}" "${threaded[shadows 1]}")" "-" 0.2
goal "the same at 1920 x 1440 (a speed-up of 6)" "$(ratio "${large_ms[8]}" "${large_ms[1]}")" "-" 0.17
goal "shadows at 1920 x 1440, 1 thread, over povray +WT1 at that size" \
  "$(ratio "${large_ms[1]}" "$pov_large_ms")" "-" 0.7
goal "shadows at 1920 x 1440, $all_threads threads, over povray on $all_threads threads" \
  "$(ratio "${large_ms[$all_threads]}" "$pov_all_large_ms")" "-" 0.7
goal "empty picture, $all_threads threads over 1 thread" \
  "$(ratio "${empty_ms[$all_threads]}" "${empty_ms[1]}")" "-" 1
goal "empty picture, page faults on $all_threads threads over on 1 thread" \
  "$(ratio "${empty_faults[$all_threads]}" "${empty_faults[1]}")" "-" 1.25
goal "traced field of $field_count: database at 8 x 6 over at 640 x 480" \
  "-" "$(ratio "${db8[$field_side]}" "${db640[$field_side]}")" 1
goal "traced field: build of $field_count over build of 2500" \
  "$(ratio "${build_ms[$field_side]}" "${build_ms[50]}")" \
  "$(ratio "${build_instr[$field_side]}" "${build_instr[50]}")" 10
[ -n "$lua_rate" ] && goal "Lua's calls a second over twice the shader's" \
  "$(ratio "$lua_rate" "$(awk -v k="$kepl_rate" 'BEGIN { print 2 * k }')")" "-" 1
exit 0
