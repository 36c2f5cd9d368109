#!/usr/bin/env bash
# Runs the libFuzzer targets under AddressSanitizer and UndefinedBehaviorSanitizer, one after the
# other, each for the given number of seconds (default 600), starting from its committed corpus.
# New inputs go to build/fuzz/corpus/<target>, crashes to build/fuzz/crashes/<target>; the committed
# corpus is left as it is. Needs clang and its libFuzzer runtime, which scripts/install-deps.sh --fuzz
# installs.
#   scripts/fuzz.sh [seconds] [target...]    targets: gob json_records options template host_config url
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(gob json_records options template host_config url)

bash scripts/install-deps.sh --fuzz
build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKORVANE_FUZZ=ON -DKORVANE_SANITIZE_ADDRESS=ON -DKORVANE_WERROR=OFF \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$build" -j 2 --target $(printf 'korvane_%s_fuzzer ' "${targets[@]}")

status=0
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  crashes=$build/crashes/$target
  mkdir -p "$corpus" "$crashes"
  seeds=(fuzz/$target/corpus)
  [ "$target" = gob ] && seeds+=(tests/fixtures/host-rpc)
  echo "== $target: $seconds s"
  if ! "$build/fuzz/$target/korvane_${target}_fuzzer" "$corpus" "${seeds[@]}" \
      -max_total_time="$seconds" -artifact_prefix="$crashes/" -print_final_stats=1 -rss_limit_mb=2048; then
    echo "== $target: FAILED (inputs in $crashes)"
    status=1
  fi
done
exit $status
