#!/usr/bin/env bash
# Fails when a source file includes a header of a layer that is not
# below its own, or a header that is private to another folder. The
# layers, bottom up:
#   platform base, then side by side the language
#   (lang/core {lang/front lang/run}) and the renderers
#   ({display scene/geometry} scene scene/threads zrender raytrace),
#   then prims app.
# lang/front and lang/run both stand on lang/core and do not include each
# other; the scene's geometry kernel (scene/geometry) stands on base alone,
# beside display, and the rest of scene on both; the pixel threads
# (scene/threads) stand on the rest of scene; the renderers do not include
# the language. editor/ stands apart
# and includes only base/. Tests may include anything. It also fails on
# an include circle between the modules of one folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# The folders a layer's files may include besides their own; a folder
# that is no layer has no entry (its includes are not checked).
below='
  platform=
  base=platform
  lang/core=platform base
  lang/front=platform base lang/core
  lang/run=platform base lang/core
  display=platform base
  scene/geometry=platform base
  scene=platform base display scene/geometry
  scene/threads=platform base display scene/geometry scene
  zrender=platform base display scene/geometry scene scene/threads
  raytrace=platform base display scene/geometry scene scene/threads zrender
  prims=platform base lang/core lang/front lang/run display scene/geometry scene scene/threads zrender raytrace
  app=platform base lang/core lang/front lang/run display scene/geometry scene scene/threads zrender raytrace prims
'

# The sources of the layers and the editor, read from the tree itself so
# that the check needs nothing but bash, grep, find and awk.
mapfile -t sources < <(find platform base lang display scene zrender raytrace prims app editor \
  \( -name '*.h' -o -name '*.cpp' \) -not -path '*/tests/*' | sort)
if [ "${#sources[@]}" -eq 0 ]; then
  echo "check_layers: no sources found under $root"
  exit 1
fi

# One pass over every source: a line for each include against the
# layering, in the files' order and each file's own.
layering="$(awk -v below="$below" '
  BEGIN {
    n = split(below, lines, "\n")
    for (i = 1; i <= n; i++) {
      if (lines[i] !~ /=/) continue
      name = lines[i]; sub(/^[ \t]*/, "", name); sub(/=.*$/, "", name)
      allowed[name] = " " substr(lines[i], index(lines[i], "=") + 1) " "
    }
  }
  # The folder part of a path, as dirname gives it.
  function folder_of(path) {
    sub(/\/+$/, "", path)
    if (path !~ /\//) return "."
    sub(/\/[^\/]*$/, "", path); sub(/\/+$/, "", path)
    return path == "" ? "/" : path
  }
  # Public headers of platform/ name no X11 type.
  function end_file() {
    if (file != "" && x11) print file ": a public platform header includes X11"
  }
  FNR == 1 {
    end_file()
    file = FILENAME; folder = folder_of(file); x11 = 0
    public = folder == "platform" && file ~ /\.h$/ && file !~ /_x11\.h$/
  }
  public && /#[[:space:]]*include[[:space:]]+<X11\// { x11 = 1 }
  match($0, /^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+/) {
    header = substr($0, RSTART, RLENGTH); sub(/^[^"]*"/, "", header)
    target = folder_of(header)
    if (folder == "editor") {
      if (target != "editor" && target != "base")
        print file " includes " header ": the editor includes only base/"
      next
    }
    # Headers ending _x11.h hold X types and stay inside platform/.
    if (header ~ /_x11\.h$/ && folder != "platform") {
      print file " includes " header ": X11 stays inside platform/"
      next
    }
    if (target == folder || !(folder in allowed) || !(target in allowed)) next
    if (index(allowed[folder], " " target " ") == 0)
      print file " includes " header ": " target " is not below " folder
  }
  END { end_file() }
' "${sources[@]}")"
failures=0
if [ -n "$layering" ]; then
  printf '%s\n' "$layering"
  failures=$(printf '%s\n' "$layering" | wc -l)
fi

# Include circles inside a folder: module A (its .h and .cpp) includes
# B's header and B includes A's, directly or through other modules of the
# folder.
for folder in platform base lang/core lang/front lang/run display scene/geometry scene scene/threads \
  zrender raytrace prims app; do
  edges="$(grep -HoP '^\s*#\s*include\s+"\K[^"]+' "$folder"/*.h "$folder"/*.cpp 2>/dev/null |
    awk -F: -v folder="$folder" '{
      from = $1; sub(/^.*\//, "", from); sub(/\.[^.]*$/, "", from)
      dir = $2; sub(/\/[^\/]*$/, "", dir)
      to = $2; sub(/^.*\//, "", to); sub(/\.[^.]*$/, "", to)
      if (dir == folder && to != from) print from, to
    }' || true)"
  # Each strongly connected set of two or more modules, its names sorted.
  while IFS= read -r circle; do
    [ -n "$circle" ] || continue
    echo "$folder: an include circle: $circle"
    failures=$((failures + 1))
  done < <(printf '%s\n' "$edges" | awk '
    { out[$1] = out[$1] " " $2; node[$1] = 1; node[$2] = 1 }
    function reach(a,   stack, n, x, k, i, parts) {
      delete seen; n = 1; stack[1] = a
      while (n > 0) {
        x = stack[n--]; k = split(out[x], parts, " ")
        for (i = 1; i <= k; i++) if (!(parts[i] in seen)) { seen[parts[i]] = 1; stack[++n] = parts[i] }
      }
    }
    END {
      for (a in node) { reach(a); for (b in seen) r[a, b] = 1 }
      for (a in node) {
        if (a in done) continue
        members = ""; count = 0
        for (b in node) if (b == a || ((a, b) in r && (b, a) in r)) { list[++count] = b }
        if (count < 2) { delete list; continue }
        # sort the names
        for (i = 1; i <= count; i++) for (j = i + 1; j <= count; j++)
          if (list[j] < list[i]) { t = list[i]; list[i] = list[j]; list[j] = t }
        for (i = 1; i <= count; i++) { members = members (i > 1 ? " " : "") list[i]; done[list[i]] = 1 }
        print members; delete list
      }
    }')
done

if [ "$failures" -gt 0 ]; then
  echo "check_layers: $failures include(s) run against the layering"
  exit 1
fi
echo "check_layers: every include runs downward"
