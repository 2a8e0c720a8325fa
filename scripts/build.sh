#!/usr/bin/env bash
# Configures and builds into the given folder (build by default); further
# arguments go to cmake's configure step.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${1:-build}"
shift || true
cmake -S "$root" -B "$root/$dir" "$@" > "$root/$dir.configure.log" 2>&1 || {
  cat "$root/$dir.configure.log"; exit 1; }
cmake --build "$root/$dir" -j "$(nproc)"
