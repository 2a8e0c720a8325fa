#!/usr/bin/env bash
# Puts every source file's includes in one order: the file's own header
# first, then the project's headers by layer, bottom up, and by name, then
# the system headers by name, a blank line between the three groups. Each
# run of #include and blank lines is ordered on its own: a comment, a
# conditional or code ends a run and keeps its place.
#
#   scripts/order_includes.sh [--check] [files...]
#
# Without files, every tracked .h and .cpp file. With --check nothing is
# written: the files out of order are listed and the status is 1.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
check=0
if [ "${1:-}" = --check ]; then check=1; shift; fi
if [ $# -eq 0 ]; then mapfile -t files < <(git ls-files '*.h' '*.cpp'); else files=("$@"); fi
export LC_ALL=C

# An include line's key: its group (0 the file's own header, first in the
# file; 1 the project's; 2 the system's), then the layer's rank and the name.
# A header's layer is the longest folder of the list that its name begins
# with (scene/threads/ before scene/).
keys='
  BEGIN { n = split("platform/ base/ lang/core/ lang/front/ lang/run/ lang/ display/ scene/geometry/ scene/ scene/threads/ zrender/ raytrace/ prims/ app/ editor/ tests/ bench/", layer, " ") }
  FNR == 1 { own = FILENAME; sub(/\.(cpp|c)$/, ".h", own); if (own == FILENAME) own = ""; first = 1; in_run = 0 }
  function key_of(line,   name, i, rank, longest) {
    name = line; sub(/^#include[ \t]*[<"]/, "", name); sub(/[>"].*$/, "", name)
    if (first && name == own && line ~ /"/) return "0"
    if (line ~ /^#include[ \t]*</) return "2 " name
    rank = n + 1; longest = 0
    for (i = 1; i <= n; i++)
      if (index(name, layer[i]) == 1 && length(layer[i]) > longest) { rank = i; longest = length(layer[i]) }
    return sprintf("1 %02d %s", rank, name)
  }
  function include_line() { return $0 ~ /^#include[ \t]*[<"]/ }
  function blank_line() { return $0 ~ /^[ \t]*$/ }
'

# The files whose runs are not in order: keys rising, a blank line exactly
# where the group changes, no other blank lines. One pass over them all.
out_of_order() {
  awk "$keys"'
    function bad() { if (!(FILENAME in reported)) { reported[FILENAME]; print FILENAME } }
    include_line() {
      key = key_of($0); first = 0
      if (in_run && (key <= last_key || blanks > 1 ||
                     (substr(key, 1, 1) != substr(last_key, 1, 1)) != blanks)) bad()
      in_run = 1; last_key = key; blanks = 0
      next
    }
    blank_line() { if (in_run) blanks++; next }
    { in_run = 0 }
  ' "$@"
}

# One file with its runs ordered. Each line goes through sort as
# "run<TAB>key<TAB>text": a line outside a run is a run of its own with an
# empty key; a run that ended in a blank line keeps one, keyed last.
ordered() {
  awk "$keys"'
    function end_run() { if (in_run && blanks) print run "\t9\t"; in_run = 0 }
    include_line() {
      if (!in_run) run = FNR
      in_run = 1; blanks = 0
      print run "\t" key_of($0) "\t" $0; first = 0
      next
    }
    blank_line() && in_run { blanks = 1; next }
    { end_run(); print FNR "\t\t" $0 }
    END { end_run() }
  ' "$1" | sort -s -t "$(printf '\t')" -k1,1n -k2,2 | awk -F'\t' '
    {
      text = substr($0, length($1) + length($2) + 3)
      if ($2 == "") { print text; next }
      group = substr($2, 1, 1)
      if (group == "9") { print ""; next }
      if ($1 == run && text == previous) next
      if ($1 == run && group != last) print ""
      run = $1; last = group; previous = text
      print text
    }'
}

listed=$(out_of_order "${files[@]}")
[ -z "$listed" ] && exit 0
if [ $check -eq 1 ]; then
  printf 'includes out of order: %s\n' $listed
  exit 1
fi
for f in $listed; do
  text=$(ordered "$f"; echo x)
  printf '%s' "${text%x}" > "$f"
done
