#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are missing, then configures
# and builds (in build/ unless the sourcing script chose another folder). Sourced by
# ./test and ./run.
set -euo pipefail
root_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

install_missing_packages() {
  local wanted missing=()
  wanted=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$root_dir/scripts/packages.txt")
  for pkg in $wanted; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null || [ -t 0 ] && command -v sudo >/dev/null; then
      as_root=(sudo)
    else
      echo "These Debian packages are needed but missing, and installing them needs root:" >&2
      echo "  ${missing[*]}" >&2
      echo "Install them with: sudo apt-get install ${missing[*]}" >&2
      exit 1
    fi
  fi
  "${as_root[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q "${missing[@]}"
}

# The sourcing script may set build_dir (default build) and the array cmake_options.
build_project() {
  local jobs dir=${build_dir:-build}
  jobs=$(nproc 2>/dev/null || echo 2)
  cmake -S "$root_dir" -B "$root_dir/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    ${cmake_options[@]+"${cmake_options[@]}"} >/dev/null
  cmake --build "$root_dir/$dir" -j "$jobs"
}

install_missing_packages
build_project
