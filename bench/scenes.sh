# The picture benchmark's scenes, written as KEPL files into $work:
# sourced by bench/pictures.sh and by scripts/compare_outputs.sh, which
# set $work (a folder to write them in) and $scene (examples/spheres.kepl)
# first. Each function prints the path of the file it wrote.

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

# A variant widened to a field of side x side spheres, 2 apart as in the
# grid, centred as the grid is, with the floor and the eye scaled by
# side / 5 (at 5 it is the variant itself): the scene gl_field.c draws.
field_variant() {
  local side=$1 file field
  shift
  file=$(variant "$@")
  field=$work/field-$side-$1-$2-$3-$4-$5.kepl
  local first=$(( -(side / 2) )) last=$(( side - 1 - side / 2 ))
  local k f e
  k=$(awk -v s="$side" 'BEGIN { print s / 5 }')
  f=$(awk -v k="$k" 'BEGIN { print -50 * k, -50 * k, -1, "edges", 100 * k, 0, 0 "  " 0, 100 * k, 0 }')
  e=$(awk -v k="$k" 'BEGIN { print 0, -12 * k, 6 * k }')
  sed -e "s/for i = -2 .. 2 do/for i = $first .. $last do/" \
      -e "s/for j = -2 .. 2 do/for j = $first .. $last do/" \
      -e "s/parallelogram at -50 -50 -1 edges 100 0 0  0 100 0 with/parallelogram at $f with/" \
      -e "s/eye = 0 -12 6;/eye = $e;/" "$file" > "$field"
  echo "$field"
}

# A flat field of side x side spheres of radius 0.8, 2 apart, under a
# distant light, seen from above with the whole field in view, ray traced
# at width x height; "empty" leaves the spheres out.
traced_field() {
  local side=$1 width=$2 height=$3 body=${4:-full} file=$work/traced-$1-$2-${4:-full}.kepl
  local size=$((side * 2)) centre=$((side - 1))
  {
    echo "do traced_field;"
    echo "object field_grid is integer i, j; for i = 0 .. $((side - 1)) do for j = 0 .. $((side - 1)) do"
    echo "  sphere at (i * 2) (j * 2) 0 radius 0.8; end; end; end;"
    echo "picture traced_field with width = $width; height = $height; background = 0.2 0.3 0.5;"
    echo "  render_mode = shaded; facets = 0; save_pictures = false;"
    echo "  eye = $centre $((centre - size * 2 / 10)) $((size * 16 / 10)); lookat = $centre $centre 0; is"
    echo "  distant_light direction 1 -1 2;"
    [ "$body" = empty ] || echo "  field_grid with color = 0.8 0.3 0.2; end;"
    echo "end;"
  } > "$file"
  echo "$file"
}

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

# The full traced variant ("full" or "empty", as variant gives them) under
# three lights and with two mirrors: two more point lights beside the
# lamp, and two upright mirrors, behind the grid and on its left, whose
# shader gives the reflected light of weight 0.8 over a dark grey, a
# quarter of the ambient light (black inside a shadow ray, as the other
# shaders are). mirrors_pov writes its povray twin.
mirrors() {
  local file=$work/mirrors-$1.kepl
  sed -e 's/^\tlamp;$/\tlamp;\n\tlamp_at -10 -10 20;\n\tlamp_at 0 10 15;/' \
      -e 's/^\tshiny grid with/\tmirror parallelogram at -8 6 -1 edges 16 0 0  0 0 6;\n\tmirror parallelogram at -6 -6 -1 edges 0 12 0  0 0 6;\n\tshiny grid with/' \
      "$(variant shaded pixel_shading 0 full full)" > "$file"
  cat > "$work/mirror.kepl" <<'MIRROR'
{ Two more lights of the scene, each of brightness 16, at x y z. }
object lamp_at
	scalar x, y, z;
is
	transform x y z  1 0 0  0 1 0  0 0 1;
	point_light brightness 16;
end;

{ A mirror: the reflected light of weight 0.8 over a dark grey that
  the ambient light gives. }
shader mirror
	return vector c = 0 0 0;
is
	c = ambient_color * (0.25 0.25 0.25) + (reflect (0.8 0.8 0.8));
end;

MIRROR
  { sed '/^picture spheres with/,$d' "$file"; cat "$work/mirror.kepl"; sed -n '/^picture spheres with/,$p' "$file"; } > "$file.new"
  mv "$file.new" "$file"
  if [ "$1" = empty ]; then sed -i '/^\tlamp;$/d; /^\tlamp_at /d; /^\tplane /d; /^\tchecker /d; /^\tmirror /d; /^\tshiny /d' "$file"; fi
  echo "$file"
}

# povray's twin of mirrors (spheres.pov from the folder of the first
# argument with the two lights, of the light that the lamp's brightness
# over the square distance gives at the grid, and the two mirrors; the
# second "empty": without its objects).
mirrors_pov() {
  local file=$work/mirrors-${2:-full}.pov
  {
    cat "$1/spheres.pov"
    echo "light_source { <-10, -10, 20> color rgb 0.45 }"
    echo "light_source { <0, 10, 15> color rgb 0.75 }"
    echo "polygon { 5, <-8, 6, -1>, <8, 6, -1>, <8, 6, 5>, <-8, 6, 5>, <-8, 6, -1> pigment { color rgb 0.05 } finish { ambient 1 diffuse 0 reflection 0.8 } }"
    echo "polygon { 5, <-6, -6, -1>, <-6, 6, -1>, <-6, 6, 5>, <-6, -6, 5>, <-6, -6, -1> pigment { color rgb 0.05 } finish { ambient 1 diffuse 0 reflection 0.8 } }"
  } > "$file"
  [ "${2:-full}" = empty ] && sed -i '/^plane /d; /sphere {/d; /^polygon /d' "$file"
  echo "$file"
}
