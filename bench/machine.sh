#!/bin/bash
# What this machine charges for what a picture on threads pays before
# and beside its trace (bench/machine.c): thread starts, fresh pages
# touched one by one, faulted in all at once and as a huge page, fresh
# pages touched while another thread starts threads, and arithmetic on
# every processor at once against one. Read beside bench/pictures.sh:
# its speed-ups on threads are bounded by these.
#
#   bench/machine.sh [tries]
set -u
here=$(cd "$(dirname "$0")" && pwd)
tries=${1:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -pthread "$here/machine.c" -o "$work/machine" || { echo "machine.c does not build"; exit 1; }
echo "load average: $(cut -d ' ' -f 1-3 /proc/loadavg), $(nproc) processors"
"$work/machine" "$tries"
