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

work=$(mktemp -d)
sim_pid=
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

"$sim" --cert-dir "$work/certs" >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
url=
for _ in $(seq 100); do
  url=$(sed -n 's/^listening on //p' "$work/sim.out" | head -1)
  [ -n "$url" ] && break
  sleep 0.1
done
[ -n "$url" ] || { echo "korvane-sim did not start" >&2; cat "$work/sim.err" >&2; exit 1; }

# The login as cf writes it; the local service checks no signature.
b64url() { printf '%s' "$1" | base64 -w0 | tr '+/' '-_' | tr -d '='; }
token="bearer $(b64url '{"alg":"HS256","typ":"JWT"}').$(b64url '{"user_name":"bench"}').$(b64url sig)"
space=bench-space
mkdir -p "$work/cf/.cf"
cat >"$work/cf/.cf/config.json" <<JSON
{"ConfigVersion": 4, "Target": "https://api.example.test", "AccessToken": "$token",
 "OrganizationFields": {"GUID": "bench-org", "Name": "bench-org"},
 "SpaceFields": {"GUID": "$space", "Name": "bench"}, "Locale": ""}
JSON
export CF_HOME="$work/cf" SSL_CERT_FILE="$work/certs/ca.pem" CF_KORVANE_ENDPOINT="$url"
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
