#!/usr/bin/env bash
# Builds and runs every test: the sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer) runs
# the whole suite, the ThreadSanitizer build runs the tests of the code with threads.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
for preset in dev tsan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset"
done
