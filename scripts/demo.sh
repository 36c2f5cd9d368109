#!/usr/bin/env bash
# The README's first command. Installs what is missing, builds the release preset, starts the local
# Korvane service (korvane-sim) over HTTPS with a fast clock, and drives the plug-in through the host
# emulator the way a user would: service information, a manual deployment taken phase by phase, an
# automatic one watched with check-phase, pause and resume, a rollback and deletes. Every command is
# printed before it runs; the demo ends with status 0 only if every step did what it should.
set -euo pipefail
cd "$(dirname "$0")/.."

# KORVANE_BUILD_DIR picks another build folder for the release preset (default build/release).
build=${KORVANE_BUILD_DIR:-build/release}
bash scripts/install-deps.sh --demo  # only what the demo builds and runs; scripts/test.sh installs the rest
bash scripts/fetch-simdjson.sh
bash scripts/fetch-httplib.sh
bash scripts/fetch-curl.sh
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target korvane cfhost korvane-sim

plugin=$build/src/app/korvane
host=$build/tools/cfhost/cfhost
sim=$build/tools/korvane-sim/korvane-sim
speed=60                      # one minute of service time per second
space_guid=5d3f9a12-64c0-4f0e-a7b2-9e81c3d4f520

. scripts/lib/sim.sh
sim_workdir
trap 'exit 130' INT TERM

# The service, on a free port, writing the host CLI's login as `cf login` writes it.
sim_start "$sim" --speed "$speed" --rollback-seconds 30 --space-name dev --org demo-org --user demo-user \
  --space-guid "$space_guid"

bold=; plain=
if [ -t 1 ]; then bold=$'\e[1m'; plain=$'\e[0m'; fi
failures=0
steps=0

say() { printf '\n%s== %s ==%s\n' "$bold" "$*" "$plain"; }

# step EXPECTED_STATUS WORD -- ARGS...: runs `cf korvane-ARGS` through the host emulator and checks its
# exit status and, when WORD is not empty, that WORD appears in its output.
step() {
  local want=$1 word=$2
  shift 3
  steps=$((steps + 1))
  printf '\n%s$ cf' "$bold"
  printf ' %q' "$@"
  printf '%s\n' "$plain"
  local status=0
  LANG=en_US.UTF-8 "$host" run "$plugin" "$@" >"$work/step.out" 2>&1 || status=$?
  cat "$work/step.out"
  local text
  text=$(sed 's/\x1b\[[0-9;]*m//g' "$work/step.out")
  if grep -q "not available yet" <<<"$text"; then
    echo "  -> FAILED: every command must run"
    failures=$((failures + 1))
  elif [ "$status" != "$want" ]; then
    echo "  -> FAILED: exit status $status, expected $want"
    failures=$((failures + 1))
  elif [ -n "$word" ] && ! grep -qF -- "$word" <<<"$text"; then
    echo "  -> FAILED: the output does not contain \"$word\""
    failures=$((failures + 1))
  else
    echo "  -> ok (exit status $status)"
  fi
}

# The service's own view of a deployment, straight from its REST interface.
record() {
  curl -sS --cacert "$SSL_CERT_FILE" -H @"$work/auth" \
    "$url/v1/$space_guid/update/$1/"
}

# expect LABEL PATTERN WHAT: checks the service's record of the deployment against a JSON fragment.
expect() {
  if record "$1" | grep -q -- "$2"; then
    echo "  -> service confirms: $3"
  else
    echo "  -> FAILED: the service does not show $3"
    failures=$((failures + 1))
  fi
}

wait_service() {
  echo "  (waiting $1 s: $2)"
  sleep "$1"
}

echo "Korvane demo: local service at $url (service clock x$speed), space dev, org demo-org"

say "What service are we talking to?"
step 0 "server version:" -- korvane-service-info

say "A manual deployment, taken phase by phase"
step 0 "Created deployment" -- korvane-create web-v1 web-v2 --label demo-manual --manual \
  --rampup 120s --test 300s --rampdown 120s --description demo
expect demo-manual '"current_phase":0' "demo-manual waits in phase Initial"
step 0 "demo-manual" -- korvane-list
step 0 "phase: initial" -- korvane-show demo-manual
step 0 "OK" -- korvane-advance demo-manual
expect demo-manual '"current_phase":1' "demo-manual is in Rampup"
wait_service 3 "Rampup lasts 2 minutes of service time"
step 0 "rampup duration: completed in 2m" -- korvane-show demo-manual
step 0 "OK" -- korvane-advance demo-manual
expect demo-manual '"current_phase":2' "demo-manual is in Test"
step 0 "demo-manual" -- korvane-list
step 0 "OK" -- korvane-advance demo-manual --force
expect demo-manual '"current_phase":3' "demo-manual is in Rampdown (Test ended early)"
wait_service 3 "Rampdown lasts 2 minutes of service time"
step 0 "OK" -- korvane-advance demo-manual
expect demo-manual '"status":"COMPLETED"' "demo-manual is completed"
step 0 "status: completed" -- korvane-show demo-manual
step 0 "No deployments found" -- korvane-list --all=false
step 0 "$(record demo-manual | grep -o '"_id":"[^"]*"' | cut -d'"' -f4)" -- korvane-list -q
step 1 "FAILED" -- korvane-show no-such-deployment
step 0 "completed" -- korvane-check-status demo-manual --status completed

say "An automatic deployment, watched until it reaches Test (Rampup 5m, Test 30m of service time)"
step 0 "Created deployment" -- korvane-create api-v1 api-v2 --label demo-auto --algorithm rorb --test 30m
step 1 "force" -- korvane-advance demo-auto
step 0 "Reached expected phase (Test)" -- korvane-check-phase demo-auto --phase test --wait 60s
expect demo-auto '"current_phase":2' "demo-auto is in Test"

say "Pause, resume and roll back"
step 0 "OK" -- korvane-pause demo-auto
expect demo-auto '"status":"PAUSED"' "demo-auto is paused"
step 0 "paused" -- korvane-check-status demo-auto --status paused
step 0 "OK" -- korvane-resume demo-auto
expect demo-auto '"status":"IN_PROGRESS"' "demo-auto runs again"
step 0 "OK" -- korvane-rollback demo-auto
step 0 "rolled back" -- korvane-check-status demo-auto --status rolled_back --wait 30s
expect demo-auto '"status":"ABORTED"' "demo-auto is rolled back"

say "Clean up"
step 0 "Created deployment" -- korvane-create api-v2 api-v3 --label demo-extra
step 1 "FAILED" -- korvane-delete demo-extra
step 0 "Successfully deleted deployment (demo-extra)" -- korvane-delete demo-extra --force
step 0 "OK" -- korvane-delete demo-auto
step 0 "OK" -- korvane-delete demo-manual
step 0 "No deployments found" -- korvane-list

printf '\n%s%d steps, %d failed%s\n' "$bold" "$steps" "$failures" "$plain"
[ "$failures" -eq 0 ]
