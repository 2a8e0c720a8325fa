#!/usr/bin/env bash
# Configures and builds into the given folder (build by default); further
# arguments go to cmake's configure step.
#   scripts/build.sh [-j JOBS | -jJOBS] [folder] [cmake options...]
# JOBS is how many compilers run at once: the machine's cores unless -j
# (or the environment's TSL_JOBS) says otherwise.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${TSL_JOBS:-$(nproc)}"
case "${1:-}" in
  -j) jobs="${2:-}"; shift; shift || true ;;
  -j*) jobs="${1#-j}"; shift ;;
esac
case "$jobs" in
  '' | *[!0-9]* | 0) echo "build.sh: the job count must be a whole number above 0: $jobs" >&2; exit 2 ;;
esac
dir="${1:-build}"
shift || true
cmake -S "$root" -B "$root/$dir" "$@" > "$root/$dir.configure.log" 2>&1 || {
  cat "$root/$dir.configure.log"; exit 1; }
cmake --build "$root/$dir" -j "$jobs"
