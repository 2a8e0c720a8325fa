#!/usr/bin/env bash
# Installs what is missing, builds tsl, and runs it on a KEPL file.
#   ./setup.sh                 runs examples/hello.kepl
#   ./setup.sh path/to/x.kepl  runs that file
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/install_packages.sh"
"$root/scripts/build.sh" build
program="${1:-$root/examples/hello.kepl}"
exec "$root/build/tsl" "$program"
