#!/usr/bin/env bash
# Builds and runs every test: the sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer) runs
# the whole suite, the ThreadSanitizer build runs the tests of the code with threads, and the release
# build (what users install) runs the whole suite too, after the release files have been packaged
# into dist/ (scripts/package.sh: linux64, linux arm64, the local service) for the tests of the files
# themselves. The arm64 plug-in runs under user-mode emulation in the tests labelled "emulated"
# (leave them out locally with `ctest --preset release -LE emulated`).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/fetch-simdjson.sh
bash scripts/fetch-httplib.sh
jobs=$(nproc)
# The package build compiles the plug-in and the local service with the release build's flags: the
# compiler cache serves them from the release build (paths taken relative to each build folder).
export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
for preset in dev tsan release; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  if [ "$preset" = release ]; then
    bash scripts/package.sh
    export KORVANE_DIST=$PWD/dist
  fi
  ctest --preset "$preset"
done
