#!/bin/bash
# The benchmark of a mesh's memory: a height field z = 0.4 sin 72x cos 72y
# over a 10 x 10 square, side x side cells of two triangles each (400 by
# default: 320,000 triangles), under one point light (10 -10 20,
# brightness 24.5) with shadows, seen from 0 -12 6, ray traced (facets 0)
# headless at 8 x 6 pixels, so that the run is about building the scene:
#   mesh:      one mesh statement over the program's arrays of vertices,
#              edges and faces;
#   triangles: the same surface as 2 x side x side triangle statements;
#   arrays:    only declaring and filling the mesh's arrays, no mesh;
#   passed:    the arrays, passed to an object unit of three array
#              parameters that does nothing: the run stack grows to hold
#              the call's copies, and its peak is while the stack moves
#              (the old block and the new one both held); the mesh
#              statement, a built-in, takes its arrays without copies;
# and povray's twin of the mesh (a mesh2 its own #while loops build),
# rendered with +WT1 at the same size; povray is a peer, installed with
# apt-get when missing, no dependency of tsl.
#
#   bench/mesh_memory.sh [path of tsl] [side] [runs]
#
# It prints each run's peak resident memory (/usr/bin/time's "Maximum
# resident set size") in MB, the best of `runs` (1 by default), on one
# thread and on all the machine's, and what the mesh adds beyond its
# arrays per triangle, beside povray's peak.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tsl=$(realpath -m "${1:-$here/../build/tsl}")
side=${2:-400}
runs=${3:-1}
[ -x "$tsl" ] || { echo "tsl not found: $tsl"; exit 1; }

need=()
command -v povray >/dev/null || need+=(povray)
[ -x /usr/bin/time ] || need+=(time)
. "$here/install_needed.sh"
install_needed "${need[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
echo "search_path = $(realpath "$here/..")" > tslrc

n=$side
row=$((n + 1))
horizontal=$((n * row))  # edges along x, then along y, then the diagonals

# The scene's tsl program of the given kind.
tsl_scene() {
  local kind=$1
  echo "do hf;"
  echo "object lamp is transform 10 -10 20  1 0 0  0 1 0  0 0 1; point_light brightness 24.5; end;"
  echo "function hz x scalar x; y scalar y; return scalar z = 0; is"
  echo "  z = 0.4 * (sin (72 * x)) * (cos (72 * y)); end;"
  [ "$kind" = passed ] && echo "object take vector vv[]; integer ee[]; integer ff[]; is end;"
  if [ "$kind" = triangles ]; then
    echo "object field is integer i, j; scalar s = 10 / $n, x0, y0, x1, y1;"
    echo "  for j = 0 .. $((n - 1)) do for i = 0 .. $((n - 1)) do"
    echo "    x0 = -5 + i * s; y0 = -5 + j * s; x1 = x0 + s; y1 = y0 + s;"
    echo "    triangle (x0 y0 (hz x x0 y y0)) (x1 y0 (hz x x1 y y0)) (x1 y1 (hz x x1 y y1));"
    echo "    triangle (x0 y0 (hz x x0 y y0)) (x1 y1 (hz x x1 y y1)) (x0 y1 (hz x x0 y y1));"
    echo "  end; end; end;"
  else
    echo "object field is integer i, j, k, a, b, c, d; scalar s = 10 / $n, x, y;"
    echo "  vector v[1..$((row * row))]; integer e[1..$((2 * (2 * horizontal + n * n)))];"
    echo "  integer f[1..$((8 * n * n))];"
    echo "  for j = 0 .. $n do for i = 0 .. $n do"
    echo "    x = -5 + i * s; y = -5 + j * s; v[j * $row + i + 1] = x y (hz x x y y); end; end;"
    echo "  for j = 0 .. $n do for i = 0 .. $((n - 1)) do k = j * $n + i;"
    echo "    e[2 * k + 1] = j * $row + i + 1; e[2 * k + 2] = j * $row + i + 2; end; end;"
    echo "  for j = 0 .. $((n - 1)) do for i = 0 .. $n do k = $horizontal + j * $row + i;"
    echo "    e[2 * k + 1] = j * $row + i + 1; e[2 * k + 2] = (j + 1) * $row + i + 1; end; end;"
    echo "  for j = 0 .. $((n - 1)) do for i = 0 .. $((n - 1)) do k = $((2 * horizontal)) + j * $n + i;"
    echo "    e[2 * k + 1] = j * $row + i + 1; e[2 * k + 2] = (j + 1) * $row + i + 2; end; end;"
    echo "  k = 0;"
    echo "  for j = 0 .. $((n - 1)) do for i = 0 .. $((n - 1)) do"
    echo "    a = j * $n + i + 1; b = $horizontal + j * $row + i + 2;"
    echo "    c = $((2 * horizontal)) + j * $n + i + 1; d = (j + 1) * $n + i + 1;"
    echo "    f[k + 1] = a; f[k + 2] = b; f[k + 3] = 0 - c; f[k + 4] = 0;"
    echo "    f[k + 5] = c; f[k + 6] = 0 - d; f[k + 7] = 0 - (b - 1); f[k + 8] = 0; k = k + 8;"
    echo "  end; end;"
    [ "$kind" = mesh ] && echo "  mesh v e f;"
    [ "$kind" = passed ] && echo "  take v e f;"
    echo "end;"
  fi
  echo "picture hf with width = 8; height = 6; background = 0.2 0.3 0.5;"
  echo "  render_mode = shaded; facets = 0; shadows = true; save_pictures = false;"
  echo "  eye = 0 -12 6; lookat = 0 0 0; field_of_view = 60.5; is"
  echo "  lamp; field with color = 0.8 0.3 0.2; end; end;"
}

cat > mesh.pov <<POV
camera { location <0, -12, 6> look_at <0, 0, 0> sky <0,0,1> up <0,0,1> right <-4/3,0,0> angle 50 }
light_source { <10, -10, 20> color rgb 1 }
background { rgb <0.2, 0.3, 0.5> }
#declare N = $n;
#declare S = 10 / N;
mesh2 {
  vertex_vectors { (N + 1) * (N + 1),
    #declare J = 0; #while (J <= N) #declare I = 0; #while (I <= N)
      #declare X = -5 + I * S; #declare Y = -5 + J * S;
      <X, Y, 0.4 * sin(radians(72 * X)) * cos(radians(72 * Y))>,
    #declare I = I + 1; #end #declare J = J + 1; #end }
  face_indices { 2 * N * N,
    #declare J = 0; #while (J < N) #declare I = 0; #while (I < N)
      #declare A = J * (N + 1) + I;
      <A, A + 1, A + N + 2>, <A, A + N + 2, A + N + 1>,
    #declare I = I + 1; #end #declare J = J + 1; #end }
  pigment { rgb <0.8, 0.3, 0.2> }
}
POV

# The best peak of `runs` runs of a command, in MB.
peak() {
  local best=
  for ((r = 0; r < runs; r++)); do
    local kb
    kb=$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1)
    [ -z "$best" ] || [ "$kb" -lt "$best" ] && best=$kb
  done
  echo $((best / 1024))
}

for kind in arrays passed mesh triangles; do tsl_scene $kind > $kind.kepl; done
triangles=$((2 * n * n))
printf '%-10s %12s %12s\n' scene "1 thread MB" "all MB"
declare -A one all
for kind in arrays passed mesh triangles; do
  one[$kind]=$(peak env -u DISPLAY TSL_THREADS=1 "$tsl" $kind.kepl)
  all[$kind]=$(peak env -u DISPLAY "$tsl" $kind.kepl)
  printf '%-10s %12s %12s\n' $kind "${one[$kind]}" "${all[$kind]}"
done
pov=$(peak povray +WT1 -D +W8 +H6 +Imesh.pov +Omesh.png)
printf '%-10s %12s\n' povray "$pov"
added=$((one[mesh] - one[arrays]))
echo "the mesh adds $added MB beyond its arrays on one thread," \
  "$((added * 1048576 / triangles)) bytes a triangle; povray's peak: $pov MB"
passed=$((one[passed] - one[arrays]))
echo "passing the arrays to an object unit alone adds $passed MB," \
  "$((passed * 1048576 / triangles)) bytes a triangle, at its peak"
echo "the triangle statements: ${one[triangles]} MB, $((one[triangles] * 1048576 / triangles))" \
  "bytes a triangle; povray's peak: $pov MB"
