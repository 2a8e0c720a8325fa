#!/bin/bash
# The memory of a long anim: a film whose frame makes its objects anew
# (two nested declarations of two spheres each, a light) and frees them
# after it, at 8 x 6 pixels, ray traced (facets 0) and z-buffered
# (facets 8), on one thread and on all the machine's. For 100 and
# 10,000 frames it prints the run's peak resident memory
# (/usr/bin/time's "Maximum resident set size") and, on one thread,
# valgrind's massif peak of the heap; then the goal: the peak after
# 10,000 frames within 1 % of the peak after 100.
#
#   bench/anim_memory.sh [path of tsl]
set -u
here=$(cd "$(dirname "$0")" && pwd)
tsl=$(realpath -m "${1:-$here/../build/tsl}")
[ -x "$tsl" ] || { echo "tsl not found: $tsl"; exit 1; }
need=()
[ -x /usr/bin/time ] || need+=(time)
command -v valgrind >/dev/null || need+=(valgrind)
command -v bc >/dev/null || need+=(bc)
. "$here/install_needed.sh"
install_needed "${need[@]}"
. "$here/work_folder.sh"
enter_work_folder "$tsl"

film() {
  cat > "film-$1-$2.kepl" <<KEPL
do film;
object ball is sphere at 0 0 0 radius 1; end;
object pair is ball; ball with rotate 90 about 0 0 1; end; end;
picture view with show_pictures = false; save_pictures = false;
  width = 8; height = 6; facets = $2; render_mode = shaded;
  eye = 0 -8 2; lookat = 0 0 0;
is
  distant_light direction 1 -2 3;
  pair; pair with rotate 45 about 0 1 0; end;
end;
anim film is
  integer i;
  for i = 1 .. $1 do view; end;
end;
KEPL
  echo "film-$1-$2.kepl"
}

peak_kb() {  # threads file
  env -u DISPLAY TSL_THREADS="$1" /usr/bin/time -f %M "$tsl" "$2" 2>&1 >/dev/null | tail -1
}
heap_b() {  # file
  env -u DISPLAY TSL_THREADS=1 valgrind --tool=massif --massif-out-file=massif.out "$tsl" "$1" \
    >/dev/null 2>&1
  grep mem_heap_B massif.out | sed 's/.*=//' | sort -n | tail -1
}

all=$(nproc)
failed=0
printf '%-10s %-8s %12s %12s %8s\n' picture measure "100 frames" "10,000" ratio
for facets in 0 8; do
  kind=$([ "$facets" = 0 ] && echo traced || echo z-buffer)
  short=$(film 100 "$facets")
  long=$(film 10000 "$facets")
  for threads in 1 "$all"; do
    a=$(peak_kb "$threads" "$short")
    b=$(peak_kb "$threads" "$long")
    r=$(echo "scale=4; $b / $a" | bc)
    printf '%-10s %-8s %9s KB %9s KB %8s\n' "$kind" "rss $threads" "$a" "$b" "$r"
  done
  a=$(heap_b "$short")
  b=$(heap_b "$long")
  r=$(echo "scale=4; $b / $a" | bc)
  printf '%-10s %-8s %10s B %10s B %8s\n' "$kind" "heap 1" "$a" "$b" "$r"
  if [ "$(echo "$r > 1.01" | bc)" = 1 ]; then
    echo "goal missed: the $kind film's heap grows by more than 1 % from 100 to 10,000 frames"
    failed=1
  fi
done
exit $failed
