#!/usr/bin/env bash
# How long korvane-sim takes to answer the list of 10,000 deployments, so benchmarks of the plug-in's
# list can tell the service's share from the plug-in's. Starts the service with a seeded history, asks
# for the list several times over HTTPS and over plain HTTP with curl, and prints median, minimum and
# maximum of the time to the first byte and of the whole transfer, and the size of the answer.
#
#   bash bench/sim/list-10000.sh [SIM_BINARY] [RUNS]
# SIM_BINARY defaults to build/release/tools/korvane-sim/korvane-sim; RUNS to 15.
set -euo pipefail
cd "$(dirname "$0")/../.."
sim=${1:-build/release/tools/korvane-sim/korvane-sim}
runs=${2:-15}
count=10000
space=bench-space
[ -x "$sim" ] || { echo "no korvane-sim at $sim (build it with: cmake --build --preset release --target korvane-sim)" >&2; exit 1; }

. scripts/lib/sim.sh
sim_workdir
echo bench >"$work/token"
echo 'Authorization: bearer bench' >"$work/auth"

# Starts the service with the given flags; sets url and sim_pid.
start_sim() {
  local started=$(date +%s%N)
  "$sim" --seed "$count" --seed-space "$space" --token-file "$work/token" "$@" >"$work/out" 2>"$work/err" &
  sim_pid=$!
  for _ in $(seq 200); do
    grep -q '^listening on ' "$work/out" 2>/dev/null && break
    sleep 0.05
  done
  url=$(sed -n 's/^listening on //p' "$work/out" | head -1)
  [ -n "$url" ] || { echo "korvane-sim did not start:" >&2; cat "$work/err" >&2; exit 1; }
  echo "  start-up with $count seeded deployments: $(( ($(date +%s%N) - started) / 1000000 )) ms"
}

stop_sim() {
  kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; sim_pid=
}

# Prints "median min max" in milliseconds of a column of seconds.
stats() {
  sort -n | awk '{ v[NR] = $1 * 1000 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "median %.1f ms, min %.1f ms, max %.1f ms", m, v[1], v[NR] }'
}

measure() {
  local label=$1; shift
  : >"$work/times"
  curl -s -o "$work/body" "$@" -H @"$work/auth" "$url/v1/$space/update/"  # warm-up
  for _ in $(seq "$runs"); do
    curl -s -o /dev/null -w '%{time_starttransfer} %{time_total}\n' "$@" \
      -H @"$work/auth" "$url/v1/$space/update/" >>"$work/times"
  done
  echo "  $label, $runs requests, answer of $(wc -c <"$work/body") bytes:"
  echo "    first byte: $(cut -d' ' -f1 "$work/times" | stats)"
  echo "    whole list: $(cut -d' ' -f2 "$work/times" | stats)"
}

echo "korvane-sim: list of $count deployments ($(nproc) cores)"
echo "HTTPS:"
start_sim --cert-dir "$work/certs"
measure "HTTPS" --cacert "$work/certs/ca.pem"
stop_sim
echo "HTTP:"
start_sim --http
measure "HTTP"
stop_sim
