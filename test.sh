#!/usr/bin/env bash
# Builds (./build.sh) and runs the whole test suite; exits non-zero on any failure.
#   --sanitize  build with clang and AddressSanitizer + UndefinedBehaviorSanitizer into
#               build-asan/ and run the same suite there, plus a bounded run of every fuzz
#               target over its seeds (fuzz/seeds/<target>/).
set -euo pipefail
cd "$(dirname "$0")"

if [ "${1:-}" = --sanitize ]; then
  export WITH_CLANG=1 BUILD_DIR=build-asan BUILD_TYPE=RelWithDebInfo
  export CMAKE_ARGS="-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCORVANE_SANITIZE=ON -DCORVANE_FUZZ=ON"
fi
./build.sh
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
