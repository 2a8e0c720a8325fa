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
# and povray ray tracing spheres_plain.pov and spheres.pov (+WT1). Then a
# scene of 1,000, 10,000 and 100,000 spheres nested in groups of ten is
# ray traced, whole and through a window of the same size at its centre,
# whose trace times should grow with the logarithm of the count.
#
#   bench/pictures.sh [path of tsl] [runs] [folder of the peers' inputs]
#
# A tsl time is a render time: the best whole run of `runs` (5 by default)
# less the best run of the same picture with nothing in it; povray's is
# its best reported trace time of as many runs. The peers are
# installed with apt-get when missing; they are not dependencies of tsl.
# Goals, printed as ratios (at most 1 meets the goal):
#   vertex shading at facets 16 / the OpenGL frame at 16 slices, over 2;
#   pixel shading with the KEPL shader / povray's trace time;
#   each ray-traced picture / povray's trace time on the matching scene
#   (spheres.pov for the one with reflections, else spheres_plain.pov);
#   Lua's function calls per second (bench/shader.lua) / the KEPL shader's
#   calls per second under pixel shading, over 2.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tsl=$(realpath -m "${1:-$here/../build/tsl}")
runs=${2:-5}
peers=$(realpath -m "${3:-$here/../../shared/bench}")
scene=$here/../examples/spheres.kepl
[ -x "$tsl" ] || { echo "tsl not found: $tsl"; exit 1; }
[ -f "$peers/gl_spheres.c" ] || { echo "peers' inputs not found in $peers"; exit 1; }

need=()
command -v povray >/dev/null || need+=(povray)
command -v Xvfb >/dev/null || need+=(xvfb)
[ -f /usr/include/GL/glut.h ] || need+=(freeglut3-dev)
[ -f /usr/include/GL/glu.h ] || need+=(libglu1-mesa-dev)
ls /usr/lib/*/dri/swrast_dri.so >/dev/null 2>&1 || need+=(libgl1-mesa-dri)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing the peers: ${need[*]}"
  apt-get install -y "${need[@]}" >/dev/null || { echo "apt-get install failed"; exit 1; }
fi

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A variant of the scene: mode, shading, facets, "checker", "plain",
# "shadows" (plain with shadows on) or "full" (as povray's spheres.pov:
# shadows and reflections on, the checker shader on the floor and a
# shader with a highlight and a reflection of weight 0.3 on the spheres),
# "full" or "empty" (the picture's body removed). Ray-traced variants
# (facets 0) have an infinite plane for a floor, as povray's scenes do;
# the z-buffer ones keep the square that OpenGL draws. Never saved.
variant() {
  local file=$work/$1-$2-$3-$4-$5.kepl
  sed -e "s/render_mode = shaded;/render_mode = $1;/" \
      -e "s/shading = vertex_shading;/shading = $2;/" \
      -e "s/facets = 16;/facets = $3;/" \
      -e "s/save_pictures = true;/save_pictures = false;/" "$scene" > "$file"
  if [ "$4" = checker ] || [ "$4" = full ]; then sed -i 's/^\tparallelogram /\tchecker size 2 parallelogram /' "$file"; fi
  if [ "$4" = shadows ] || [ "$4" = full ]; then sed -i 's/^\tfacets = \(.*\);$/\tfacets = \1;\n\tshadows = true;/' "$file"; fi
  if [ "$4" = full ]; then
    sed -i 's/^\tshadows = true;$/\tshadows = true;\n\treflections = true;/; s/^\tgrid with/\tshiny grid with/' "$file"
    cat > "$work/shiny.kepl" <<'SHINY'
{ Ambient and diffuse light as the built-in shading gives, a highlight
  of weight 0.5 and exponent 40 about the mirror direction, and the
  reflected light of weight 0.3: the finish of povray's spheres. }
shader shiny
	tint vector tint = 0.8 0.3 0.2;
	return vector c = 0 0 0;
is
	vector n = normal;
	vector d = direction;
	vector r = d - n * (2 * (d dot n));
	vector lit = ambient_color;
	vector highlight = 0 0 0;
	vector l = 0 0 0;
	vector arriving = 0 0 0;
	integer i;
	for i = 1 .. light_number do
		l = light_direction i;
		arriving = light_intensity i;
		lit = lit + arriving * (larger 0 (n dot l));
		highlight = highlight + arriving * (0.5 * ((larger 0 (r dot l)) ^ 40));
	end;
	c = tint * lit + highlight + (reflect (0.3 0.3 0.3));
end;

SHINY
    { sed '/^picture spheres with/,$d' "$file"; cat "$work/shiny.kepl"; sed -n '/^picture spheres with/,$p' "$file"; } > "$file.new"
    mv "$file.new" "$file"
  fi
  if [ "$3" = 0 ]; then sed -i 's/parallelogram at -50 -50 -1 edges 100 0 0  0 100 0 with/plane at 0 0 -1 with/' "$file"; fi
  if [ "$5" = empty ]; then sed -i '/^\tlamp;$/d; /^\tparallelogram /d; /^\tplane /d; /^\tchecker /d; /^\tgrid /d; /^\tshiny /d' "$file"; fi
  echo "$file"
}

# Best wall time of a tsl run, in microseconds.
best_time() {
  local best="" t0 t1 t
  for ((r = 0; r < runs; r++)); do
    t0=$(date +%s%N)
    env -u DISPLAY "$tsl" "$1" >/dev/null 2>&1
    t1=$(date +%s%N)
    t=$(( (t1 - t0) / 1000 ))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}

# Render time of a picture in milliseconds.
render_ms() {
  local full empty
  full=$(best_time "$(variant "$@" full)")
  empty=$(best_time "$(variant "$@" empty)")
  awk -v f="$full" -v e="$empty" 'BEGIN { t = (f - e) / 1000; if (t < 0) t = 0; printf "%.1f", t }'
}

cd "$work" || exit 1
cc -O2 "$peers/gl_spheres.c" -o gl_spheres -lglut -lGLU -lGL || { echo "gl_spheres does not build"; exit 1; }
display_number=$(( 90 + RANDOM % 400 ))
Xvfb ":$display_number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1
gl_ms() { LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=1 DISPLAY=":$display_number" ./gl_spheres "$1" 20 | tail -n 1; }
gl16=$(gl_ms 16)
gl32=$(gl_ms 32)
kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=""
# povray's best reported trace time of `runs` runs of a scene, in ms.
pov_best_ms() {
  local r s all=""
  for ((r = 0; r < runs; r++)); do
    s=$(povray +WT1 -D +W640 +H480 +I"$1" +O"$work/pov.png" 2>&1 |
      sed -n 's/.*Trace Time:.*(\([0-9.]*\) seconds).*/\1/p')
    all="$all ${s:-0}"
  done
  echo "$all" | awk '{ b = -1; for (i = 1; i <= NF; i++) if ($i > 0 && (b < 0 || $i < b)) b = $i;
    printf "%.1f", (b < 0 ? 0 : b) * 1000 }'
}
pov_ms=$(pov_best_ms "$peers/spheres_plain.pov")
pov_full_ms=$(pov_best_ms "$peers/spheres.pov")
# The povray scene a tsl variant is matched with: spheres.pov for "full".
peer_of() { if [ "$1" = full ]; then echo "$pov_full_ms"; else echo "$pov_ms"; fi; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

printf "%-34s %10s %12s %12s\n" picture "time (ms)" "/ gl 16" "/ povray"
printf "%-34s %10s\n" "peer: OpenGL frame, 16 slices" "$gl16"
printf "%-34s %10s\n" "peer: OpenGL frame, 32 slices" "$gl32"
printf "%-34s %10s\n" "peer: povray trace (+WT1)" "$pov_ms"
printf "%-34s %10s\n" "peer: povray spheres.pov" "$pov_full_ms"
declare -A times
for shader in plain checker; do
  for picture in "wireframe vertex_shading 16" "hidden_line vertex_shading 16" \
                 "shaded face_shading 16" "shaded vertex_shading 16" "shaded pixel_shading 16" \
                 "shaded vertex_shading 32"; do
    set -- $picture
    [ "$1" != shaded ] && [ "$shader" = checker ] && continue
    t=$(render_ms "$1" "$2" "$3" "$shader")
    times["$1 $2 $3 $shader"]=$t
    printf "%-34s %10s %12s %12s\n" "$1 ${2%_shading} facets $3 $shader" "$t" \
      "$(ratio "$t" "$gl16")" "$(ratio "$t" "$pov_ms")"
  done
done
for shader in plain checker shadows full; do
  t=$(render_ms shaded pixel_shading 0 "$shader")
  times["ray traced $shader"]=$t
  printf "%-34s %10s %12s %12s\n" "ray traced $shader" "$t" "$(ratio "$t" "$gl16")" "$(ratio "$t" "$(peer_of "$shader")")"
done

# Spheres nested in groups of ten, spread over the ground in x and y by
# turns (a level of ten groups is ten times the width of its groups), for
# a count of 10^k, seen from above with the whole field in view. The
# picture is drawn four times in a run, at 640 x 480 and at 8 x 6; a
# quarter of the difference of the two is its trace time. Every ray meets
# one layer of spheres, about half of whose field is covered whatever the
# count; the fields of 10^k spheres with k odd are ten times longer than
# wide and fill less of the picture, so the time is also given per pixel
# that shows a sphere (counted in a saved raw image).
# With a fourth argument "window" the eye looks straight down from 16
# above the field's centre (between four spheres whatever the count), so
# that the picture is the same for every count and only what lies
# outside the view and the depth of the nesting change.
nested() {
  local count=$1 width=$2 height=$3 view=${4:-whole} file=$work/nested-$1-$2-${4:-whole}.kepl
  local levels=${#count}; levels=$((levels - 1))
  local sx=20 sy=2 k
  {
    echo "do nested, nested, nested, nested;"
    echo "object g1 scalar x, y; is integer i; for i = 0 .. 9 do sphere at (x + i * 2) y 0 radius 0.8; end; end;"
    for ((k = 2; k <= levels; k++)); do
      if ((k % 2 == 0)); then
        echo "object g$k scalar x, y; is integer i; for i = 0 .. 9 do g$((k - 1)) x (y + i * $sy); end; end;"
        sy=$((sy * 10))
      else
        echo "object g$k scalar x, y; is integer i; for i = 0 .. 9 do g$((k - 1)) (x + i * $sx) y; end; end;"
        sx=$((sx * 10))
      fi
    done
    local size=$(( sx > sy ? sx : sy ))
    echo "picture nested with width = $width; height = $height; background = 0.2 0.3 0.5;"
    echo "  render_mode = shaded; facets = 0; save_pictures = false;"
    if [ "$view" = window ]; then
      echo "  eye = $((sx / 2 - 1)) $((sy / 2 - 5)) 16; lookat = $((sx / 2 - 1)) $((sy / 2 - 1)) 0; is"
    else
      echo "  eye = $((sx / 2)) $((sy / 2 - size * 3 / 10)) $((size * 13 / 10)); lookat = $((sx / 2)) $((sy / 2)) 0; is"
    fi
    echo "  distant_light direction 1 -1 2;"
    echo "  g$levels 0 0 with color = 0.8 0.3 0.2; end;"
    echo "end;"
  } > "$file"
  echo "$file"
}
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
echo "goals (a ratio of at most 1 meets the goal):"
printf "  vertex shading, facets 16, over twice the OpenGL frame:  %s\n" \
  "$(ratio "${times[shaded vertex_shading 16 plain]}" "$(awk -v g="$gl16" 'BEGIN { print 2 * g }')")"
printf "  pixel shading with the KEPL shader, over povray:         %s\n" \
  "$(ratio "${times[shaded pixel_shading 16 checker]}" "$pov_ms")"
for shader in plain checker shadows; do
  printf "  ray traced, %-8s over povray on spheres_plain.pov:  %s\n" "$shader" \
    "$(ratio "${times[ray traced $shader]}" "$pov_ms")"
done
printf "  ray traced, full     over povray on spheres.pov:        %s\n" \
  "$(ratio "${times[ray traced full]}" "$pov_full_ms")"
[ -n "$lua_rate" ] && printf "  Lua's calls a second over twice the shader's:             %s\n" \
  "$(ratio "$lua_rate" "$(awk -v k="$kepl_rate" 'BEGIN { print 2 * k }')")"
exit 0
