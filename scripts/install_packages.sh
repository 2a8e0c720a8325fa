#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, only
# those that are missing.
set -euo pipefail
packages=(g++ cmake make libgtest-dev libgmock-dev libx11-dev qt6-base-dev qt6-qpa-plugins xvfb xauth xfonts-base xdotool lua5.4)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
