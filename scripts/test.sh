#!/usr/bin/env bash
# Builds and runs every test: the sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer) runs
# the whole suite, the ThreadSanitizer build runs the tests of the code with threads, and the release
# build (what users install) runs the tests of whole programs (label e2e: the plug-in, the host
# emulator and the local service end to end), after the release files have been packaged into dist/
# (scripts/package.sh: every file it writes) for the tests of the files themselves.
# The arm64 plug-in runs under user-mode emulation in the tests labelled "emulated", the win64 plug-in
# under wine in those labelled "wine" (leave them out locally with `ctest --preset release -LE
# 'emulated|wine'`); the unit tests of the Windows platform files are built for Windows (preset win64)
# and run under wine too. The builds and tests run with only the loopback interface up where the
# machine allows it (scripts/lib/offline.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${KORVANE_OFFLINE:-}" ]; then  # what needs the network, before the namespace
  bash scripts/install-deps.sh
  bash scripts/check-format.sh
  bash scripts/fetch-simdjson.sh
  bash scripts/fetch-httplib.sh
  bash scripts/fetch-curl.sh
  bash scripts/fetch-zlib.sh
  bash scripts/install-zig.sh
fi
. scripts/lib/offline.sh
offline_from_here scripts/test.sh "$@"
jobs=$(nproc)
# The package build compiles the plug-in and the local service with the release build's flags: the
# compiler cache serves them from the release build (paths taken relative to each build folder).
export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
ctest --preset dev
# The ThreadSanitizer build builds and runs only the tests of code with threads (label threads).
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" --target thread_tests
ctest --preset tsan -L threads
# The unit tests have run under the sanitizers; the optimised build builds and runs what tests whole
# programs, which keeps the whole run within its time on a 2-core machine, and the few tests that mean
# something only without a sanitizer's allocator (label optimised).
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target tests/e2e/all tests/wine/all tests/app/all
bash scripts/package.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "$jobs" --target windows_platform_test
export KORVANE_DIST=$PWD/dist
ctest --preset release -L 'e2e|emulated|wine|optimised'
ctest --preset win64 -L wine
