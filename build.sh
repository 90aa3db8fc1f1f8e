#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then configures and builds
# a Release tree with Ninja into build/. Safe to run again: quiet when nothing is missing.
#   BUILD_DIR   where to build (default: build)
#   BUILD_TYPE  CMake build type (default: Release)
#   CMAKE_ARGS  extra arguments for the configure step
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ pkg-config libcurl4-openssl-dev libicu-dev libgtest-dev
          libgmock-dev libbenchmark-dev libssl-dev openssl python3)
if [ "${WITH_CLANG:-0}" = 1 ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "build.sh: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

build_dir=${BUILD_DIR:-build}
build_type=${BUILD_TYPE:-Release}
# Configure a new tree, and again whenever options are passed, so that a tree made earlier with
# other options picks them up.
if [ ! -f "$build_dir/build.ninja" ] || [ -n "${CMAKE_ARGS:-}" ]; then
  # shellcheck disable=SC2086
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" ${CMAKE_ARGS:-} >/dev/null
fi
cmake --build "$build_dir"
