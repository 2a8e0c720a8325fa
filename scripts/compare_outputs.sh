#!/usr/bin/env bash
# Runs a corpus of KEPL programs with two builds of tsl and compares, for
# each program and thread count, standard output and error, the exit
# status and every file the run wrote, byte for byte. Speed and
# refactoring work must leave all of them as they were.
#
#   scripts/compare_outputs.sh [--quick] [--keep DIR] OLD_TSL NEW_TSL [program.kepl...]
#
# OLD_TSL and NEW_TSL are tsl binaries inside checkouts (each finds
# kepl_prims through the folder above its own). The corpus: the examples,
# the KEPL benchmarks of bench/run.sh, the picture benchmark's variants (bench/scenes.sh) in
# every render mode, shading and facet count at 160 x 120, the traced
# variants at 640 x 480, stereo, supersampling, the other scan orders,
# glass, a traced field of 2,500 spheres and 1,000 spheres nested in
# groups of ten, the shaders under three lights with two mirrors (at both
# sizes), the programs of scripts/compare_corpus (lights, glass,
# mirrors, shadows of every kind in moved and turned groups), plus any
# programs named after the two builds. Each runs
# headless with TSL_THREADS unset, 1 and 8 (--quick: 1 and 8, and no
# 640 x 480 variants). Prints the programs whose runs differ and ends with
# "N same, N differ"; exits 1 when any differ. --keep DIR leaves the runs
# in DIR.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
quick=0
keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1; shift ;;
    --keep) keep="$2"; shift 2 ;;
    *) break ;;
  esac
done
[ $# -ge 2 ] || { sed -n '2,22p' "$0"; exit 2; }
old=$(realpath "$1"); new=$(realpath "$2"); shift 2
[ -x "$old" ] && [ -x "$new" ] || { echo "compare_outputs: both tsl builds must exist"; exit 2; }

work=${keep:-$(mktemp -d)}
mkdir -p "$work/corpus"
[ -n "$keep" ] || trap 'rm -rf "$work"' EXIT
scene=$root/examples/spheres.kepl
. "$root/bench/scenes.sh"

corpus=$work/corpus
add() { cp "$1" "$corpus/${2:-$(basename "$1")}"; }
# A generated scene, saved, at the size given (its own when none is).
add_scene() {
  local file=$1 name=$2 size=${3:-}
  sed -e 's/save_pictures = false;/save_pictures = true;/' "$file" > "$corpus/$name.kepl"
  if [ -n "$size" ]; then
    sed -i -e "s/width = [0-9]*;/width = ${size%x*};/" -e "s/height = [0-9]*;/height = ${size#*x};/" "$corpus/$name.kepl"
  fi
}
# A traced variant with one more setting after its facets.
add_setting() {
  local name=$1 setting=$2 size=$3
  add_scene "$(variant shaded pixel_shading 0 plain full)" "$name" "$size"
  sed -i "s/^\tfacets = 0;$/\tfacets = 0;\n\t$setting/" "$corpus/$name.kepl"
}

for f in "$root"/examples/*.kepl; do add "$f"; done
for f in "$root"/bench/*.kepl; do add "$f" "bench-$(basename "$f")"; done
for mode in wireframe hidden_line shaded; do
  for shading in face_shading vertex_shading pixel_shading; do
    for facets in 16 4; do
      for shader in plain checker; do
        add_scene "$(variant $mode $shading $facets $shader full)" "v-$mode-$shading-$facets-$shader" 160x120
      done
    done
  done
done
for shading in face_shading vertex_shading pixel_shading; do
  for shader in plain checker shadows full; do
    add_scene "$(variant shaded $shading 0 $shader full)" "t-$shading-$shader" 160x120
  done
done
add_scene "$(variant hidden_line vertex_shading 0 plain full)" t-hidden-line 160x120
add_scene "$(variant shaded vertex_shading 16 full full)" z-full 160x120
add_setting stereo "stereo = 4;" 160x120
add_setting supersampled "supersampling = 2;" 160x120
add_setting ordered "scanning = ordered_scan;" 160x120
add_setting random "scanning = random_scan;" 160x120
add_setting refractions "refractions = true; reflections = true;" 160x120
# The traced variant in another projection, with a field of view of its own.
add_projection() {
  add_setting "$1" "projection = $1;" 160x120
  sed -i "s/field_of_view = 60.5;/field_of_view = $2;/" "$corpus/$1.kepl"
}
add_projection orthographic 14
add_projection fisheye 120
add_projection panoramic 150
add_scene "$(traced_field 50 160 120)" field-2500
add_scene "$(nested 1000 160 120)" nested-1000
add_scene "$(mirrors full)" mirrors 160x120
if [ "$quick" = 0 ]; then
  for shader in plain checker shadows full; do
    add_scene "$(variant shaded pixel_shading 0 $shader full)" "l-$shader"
  done
  add_scene "$(variant shaded vertex_shading 16 checker full)" l-z-checker
  add_scene "$(mirrors full)" l-mirrors
fi
for f in "$root"/scripts/compare_corpus/*.kepl "$@"; do add "$f"; done

threads=("" 1 8)
[ "$quick" = 1 ] && threads=(1 8)

# One run: build (old or new), program, thread count.
run_one() {
  local tsl=$1 side=$2 program=$3 t=$4
  local dir=$work/runs/$side/$(basename "$program" .kepl)-${t:-unset}
  mkdir -p "$dir"
  (cd "$dir" && if [ -n "$t" ]; then export TSL_THREADS=$t; else unset TSL_THREADS; fi
   env -u DISPLAY timeout 600 "$tsl" "$program" > stdout 2> stderr < /dev/null; echo $? > status)
}
export -f run_one
export work
jobs=$(( $(nproc) / 2 )); [ "$jobs" -ge 1 ] || jobs=1
for p in "$corpus"/*.kepl; do
  for t in "${threads[@]}"; do
    printf '%s\0%s\0%s\0%s\0' "$old" old "$p" "$t"
    printf '%s\0%s\0%s\0%s\0' "$new" new "$p" "$t"
  done
done | xargs -0 -n 4 -P "$jobs" bash -c 'run_one "$@"' _

same=0; differ=0
for d in "$work"/runs/old/*; do
  name=$(basename "$d")
  if diff -r -q "$d" "$work/runs/new/$name" > /dev/null 2>&1; then
    same=$((same + 1))
  else
    differ=$((differ + 1))
    echo "differs: $name"
    diff -r -q "$d" "$work/runs/new/$name" 2>&1 | sed 's/^/  /' | head -5
  fi
done
echo "$same same, $differ differ"
[ "$differ" = 0 ]
