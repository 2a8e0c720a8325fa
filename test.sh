#!/usr/bin/env bash
# Installs what is missing, builds tsl, and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/install_packages.sh"
"$root/scripts/build.sh" build
cd "$root/build"
ctest --output-on-failure -j "$(nproc)"
