#!/usr/bin/env bash
# Builds and runs every test: the sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer) runs
# the whole suite, the ThreadSanitizer build runs the tests of the code with threads, and the release
# build (what users install) runs the whole suite too, then is packaged and the packaged file tested.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/fetch-simdjson.sh
jobs=$(nproc)
for preset in dev tsan release; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  if [ "$preset" = release ]; then
    # Reuses the release build: strips and checksums the plug-in into dist/.
    bash scripts/package.sh
    export KORVANE_ARTEFACT=$PWD/dist/korvane-linux64
  fi
  ctest --preset "$preset"
done
