#!/bin/bash
# The cost of a window: ray-traced pictures timed with their picture
# window open under an Xvfb server that this script starts and stops,
# against the same pictures headless. The scenes: examples/spheres.kepl
# ray traced (facets 0, the floor an infinite plane) at 640 x 480, and a
# glass scene (refracting spheres over a checker plane, shadows,
# reflections and refractions on) at 1280 x 960; each on one thread and
# on the machine's threads (TSL_THREADS unset).
#
#   bench/windowed.sh [path of tsl] [runs]
#
# A time is a render time: the best of `runs` (5 by default) runs, each
# timed from its start to the console line that the program writes after
# its picture ("traced"), less the best time of an empty program that
# writes only that line, timed the same way and windowed or headless as
# the picture. A windowed tsl stays open after its run: each is ended
# with SIGTERM (a close of the console) once the line is read.
#
# Goal: windowed over headless at most 1.1 for every picture and thread
# count; a line "goal met" or "goal missed" follows each ratio.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tsl=$(realpath -m "${1:-$here/../build/tsl}")
runs=${2:-5}
[ -x "$tsl" ] || { echo "tsl not found: $tsl"; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed (apt-get install xvfb)"; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A private server: Xvfb writes its display number once it takes clients.
Xvfb -displayfd 4 -noreset -nolisten tcp -screen 0 1600x1200x24 4>"$work/display" 2>/dev/null &
xvfb_pid=$!
for ((i = 0; i < 200; i++)); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
display=":$(head -n 1 "$work/display")"
printf 'search_path = %s\n' "$here/.." > "$work/tslrc"
mkfifo "$work/out"

# The 25 spheres ray traced, and the traced line after the picture.
sed -e 's/^do spheres;/do spheres, finish;/' \
    -e 's/facets = 16;/facets = 0;/' \
    -e 's/save_pictures = true;/save_pictures = false;/' \
    -e 's/parallelogram at -50 -50 -1 edges 100 0 0  0 100 0 with/plane at 0 0 -1 with/' \
    "$here/../examples/spheres.kepl" > "$work/spheres.kepl"
finish="procedure finish is writeln 'traced'; end;"
echo "$finish" >> "$work/spheres.kepl"

cat > "$work/glass.kepl" <<GLASS
do glass, finish;

shader tiles
	return vector c = 0 0 0;
is
	vector p = location + (1000 1000 1000);
	integer squares = trunc (p dot (1 0 0)) + trunc (p dot (0 1 0));
	c = (0.2 0.2 0.2) + (0.6 0.6 0.6) * (squares mod 2) * (larger 0 (normal dot (light_direction 1)));
end;

shader glassy
	return vector c = 0 0 0;
is
	c = (0.05 0.05 0.05) + (reflect (0.2 0.2 0.2)) + (refract 1.5 (0.8 0.8 0.8));
end;

picture glass with
	width = 1280;
	height = 960;
	background = 0.2 0.3 0.5;
	render_mode = shaded;
	facets = 0;
	shadows = true;
	reflections = true;
	refractions = true;
	eye = 0 -12 6;
	lookat = 0 0 0;
	save_pictures = false;
is
	integer i, j;
	distant_light direction 1 -1 2;
	tiles plane at 0 0 -1;
	for i = -1 .. 1 do
		for j = -1 .. 1 do
			glassy sphere at (i * 3) (j * 3) 0.5 radius 1.2;
		end;
	end;
end;

$finish
GLASS
echo "do finish; $finish" > "$work/empty.kepl"

# Microseconds from the start of one run to its "traced" line: windowed
# (the first argument "window") or headless, on the threads of the third
# argument (empty: the machine's).
one_run() {
  local mode=$1 file=$2 threads=$3 t0 t1 line pid
  local -a env_args=(env -u TSL_THREADS -u DISPLAY)
  [ -n "$threads" ] && env_args+=(TSL_THREADS="$threads")
  [ "$mode" = window ] && env_args+=(DISPLAY="$display")
  t0=$(date +%s%N)
  (cd "$work" && exec "${env_args[@]}" "$tsl" "$file" > "$work/out" 2>/dev/null) &
  pid=$!
  exec 5< "$work/out"
  while IFS= read -r line <&5; do
    [ "$line" = traced ] && break
  done
  t1=$(date +%s%N)
  kill -TERM "$pid" 2>/dev/null
  exec 5<&-
  wait "$pid" 2>/dev/null
  if [ "$line" != traced ]; then echo "no traced line from $file ($mode)" >&2; echo 0; return; fi
  echo $(( (t1 - t0) / 1000 ))
}

best() {
  local best="" t
  for ((r = 0; r < runs; r++)); do
    t=$(one_run "$@")
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}

printf '%-22s %-8s %12s %12s %7s\n' picture threads "windowed ms" "headless ms" ratio
missed=0
for threads in 1 ""; do
  empty_window=$(best window empty.kepl "$threads")
  empty_headless=$(best headless empty.kepl "$threads")
  for scene in spheres glass; do
    w=$(best window "$scene.kepl" "$threads")
    h=$(best headless "$scene.kepl" "$threads")
    line=$(awk -v w="$w" -v ew="$empty_window" -v h="$h" -v eh="$empty_headless" 'BEGIN {
      tw = (w - ew) / 1000; th = (h - eh) / 1000; if (tw < 0) tw = 0; if (th <= 0) th = 0.001
      printf "%12.1f %12.1f %7.3f", tw, th, tw / th }')
    printf '%-22s %-8s %s\n' "$scene" "${threads:-all}" "$line"
    ratio=${line##* }
    if awk -v r="$ratio" 'BEGIN { exit !(r <= 1.1) }'; then echo "  goal met (at most 1.1)"; else
      echo "  goal missed (at most 1.1)"; missed=1; fi
  done
done
exit $missed
