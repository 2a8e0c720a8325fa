#!/usr/bin/env bash
# Installs what is missing, builds tsl, and runs it on a KEPL file.
#   ./setup.sh                 runs examples/wireframe.kepl: shows its picture
#                              when a display is there and saves it in the
#                              current folder as wire0000.tga
#   ./setup.sh path/to/x.kepl  runs that file
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/install_packages.sh"
"$root/scripts/build.sh" build
program="${1:-$root/examples/wireframe.kepl}"
exec "$root/build/tsl" "$program"
