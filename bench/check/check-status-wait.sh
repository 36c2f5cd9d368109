#!/usr/bin/env bash
# Prints what a waiting check costs: a `korvane-check-status LABEL --status completed --wait 60s`
# against a deployment that never completes, so the plug-in sits through the whole minute of polls
# and ends with its timeout error. Figures are those of the plug-in process alone, measured by
# /usr/bin/time around it: CPU time in user and system mode (10 ms resolution) and peak resident
# memory. Build the release preset for figures worth quoting.
#
#   check-status-wait.sh CFHOST PLUGIN SIM [WAIT]
set -euo pipefail
cfhost=$1
plugin=$2
sim=$3
wait=${4:-60s}

. "$(dirname "$0")/../../scripts/lib/sim.sh"
sim_workdir
space=bench-space
sim_start "$sim" --user bench --org bench-org --space-name bench --space-guid "$space"
unset CF_TRACE

# A manual deployment: it stays in progress for as long as nobody advances it.
curl -sS --cacert "$SSL_CERT_FILE" -H "Authorization: $token" -o /dev/null -X POST "$url/v1/$space/update/" \
  -d '{"phases":[{"desired_duration":300,"id":1},{"desired_duration":900,"id":2},{"desired_duration":300,"id":3}],
       "description":"","label":"bench","group_A":"a","group_B":"b","algorithm":"rb","autotransition":false}'

wrapper=$work/timed-plugin
printf '#!/bin/sh\nexec /usr/bin/time -f "%%e %%U %%S %%M" -o %s %s "$@"\n' "$work/time.out" "$plugin" >"$wrapper"
chmod +x "$wrapper"

# timed TITLE ARGS...: runs the plug-in through the host emulator and prints its figures.
timed() {
  local title=$1
  shift
  local status=0
  "$cfhost" run "$wrapper" "$@" >"$work/out" 2>&1 || status=$?
  echo "$title"
  echo "  exit status $status; last line of output: $(grep -v '^$' "$work/out" | tail -1)"
  # GNU time puts "Command exited with non-zero status 1" first; the figures are the last line.
  local elapsed user sys rss
  read -r elapsed user sys rss < <(tail -1 "$work/time.out")
  awk -v e="$elapsed" -v u="$user" -v s="$sys" -v m="$rss" 'BEGIN {
    printf "  wall %.2f s, CPU user %.0f ms + system %.0f ms = %.0f ms, peak RSS %d KiB (%.1f MiB)\n",
           e, u * 1000, s * 1000, (u + s) * 1000, m, m / 1024 }'
}

echo "plug-in: $plugin"
timed "baseline: korvane-check-status bench (one fetch, no wait)" korvane-check-status bench
timed "korvane-check-status bench --status completed --wait $wait (times out; a poll every 10 s)" \
  korvane-check-status bench --status completed --wait "$wait"
