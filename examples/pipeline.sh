#!/usr/bin/env bash
# A release pipeline of the kind a release engineer writes: move the route of an app from its running
# group to the new one with the Korvane service, and get out cleanly when anything goes wrong.
#
#   1. create the deployment (automatic phases: Rampup, Test, Rampdown);
#   2. wait until it reaches Test;
#   3. run the smoke tests against the new group (here: a command of your own, SMOKE_TEST);
#   4. advance: end Test now that the smoke tests passed;
#   5. wait until the deployment has completed.
# The waits go in rounds (ROUND): between two rounds the pipeline looks at the deployment's status,
# so a deployment the service has stopped (failed, rolled back) is noticed within a round, not at the
# end of the whole wait. Any failure rolls the deployment back, waits for the rollback, and ends the
# script with status 1; each way it ends says why.
#
# It only needs `cf` with the korvane plug-in, logged in and targeting the space. Settings:
#   RELEASE_LABEL  the deployment's label (default: release-<date and time>)
#   FROM_GROUP     the app group serving now (default web-v1)
#   TO_GROUP       the app group to move to (default web-v2)
#   SMOKE_TEST     a command that checks the new group (default: true, no check)
#   WAIT           how long each wait may take in all (default 10m)
#   ROUND          how long one round of a wait may take (default 20s: two polls of the plug-in)
set -uo pipefail

label=${RELEASE_LABEL:-release-$(date +%Y%m%d-%H%M%S)}
from=${FROM_GROUP:-web-v1}
to=${TO_GROUP:-web-v2}
smoke_test=${SMOKE_TEST:-true}
wait=${WAIT:-10m}
round=${ROUND:-20s}

say() { printf '\npipeline: %s\n' "$*"; }

# Seconds in a duration such as 90s, 10m or 1h30m.
seconds_of() {
  local text=$1 total=0
  while [[ $text =~ ^([0-9]+)([hms])(.*)$ ]]; do
    case ${BASH_REMATCH[2]} in
      h) total=$((total + 10#${BASH_REMATCH[1]} * 3600)) ;;
      m) total=$((total + 10#${BASH_REMATCH[1]} * 60)) ;;
      s) total=$((total + 10#${BASH_REMATCH[1]})) ;;
    esac
    text=${BASH_REMATCH[3]}
  done
  [ -z "$text" ] && [ "$total" -gt 0 ] && echo "$total"
}
for setting in WAIT ROUND; do
  value=${!setting:-}
  if [ -n "$value" ] && [ -z "$(seconds_of "$value")" ]; then
    say "FAILED: $setting takes a duration such as 90s, 10m or 1h30m, not \"$value\""
    exit 1
  fi
done
wait_seconds=$(seconds_of "$wait")

# Rolls the deployment back, waits until it is rolled back, and ends the pipeline with status 1.
roll_back() {
  say "$1; rolling back $label"
  if cf korvane-rollback "$label"; then
    cf korvane-check-status "$label" --status rolled_back --wait "$wait" || say "the rollback did not finish in $wait"
  else
    say "the rollback was refused; look at the deployment with: cf korvane-show $label"
  fi
  say "FAILED: $label was not released"
  exit 1
}

# The deployment's status in the plug-in's words: in_progress, paused, completed, failed, rolling back
# or rolled back (empty when it cannot be read).
status_of() {
  cf korvane-check-status "$label" --quiet 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g' | tail -n 1
}

# Rolls back unless the deployment still runs (or waits, paused by someone who will resume it). With
# a status (wait_for_status's), a deployment already there sets `reached` instead: one look decides.
keep_running() {
  local status
  status=$(status_of)
  case $status in
    in_progress | paused) ;;
    "") roll_back "the deployment's status could not be read" ;;
    "${1:-}") reached=1 ;;
    *) roll_back "the service stopped the deployment (status: $status)" ;;
  esac
}

# wait_for_phase PHASE / wait_for_status STATUS: succeeds once the deployment is there, fails after
# $wait. Each round starts with a look at the status, so a deployment the service stops, in any phase,
# is rolled back at once.
wait_for_phase() {
  local deadline=$((SECONDS + wait_seconds))
  while keep_running; do
    cf korvane-check-phase "$label" --phase "$1" --wait "$round" && return 0
    [ "$SECONDS" -lt "$deadline" ] || return 1
  done
}
wait_for_status() {
  local deadline=$((SECONDS + wait_seconds)) reached=
  while keep_running "$1" && [ -z "$reached" ]; do
    cf korvane-check-status "$label" --status "$1" --wait "$round" && return 0
    [ "$SECONDS" -lt "$deadline" ] || return 1
  done
  return 0  # reached at a look between rounds
}

say "releasing $to in place of $from as $label"
cf korvane-create "$from" "$to" --label "$label" --rampup 2m --test 60m --rampdown 2m \
  --description "release pipeline" || { say "FAILED: the deployment was not created"; exit 1; }

wait_for_phase test || roll_back "Test was not reached in $wait"
keep_running

say "smoke tests: $smoke_test"
sh -c "$smoke_test" || roll_back "the smoke tests failed"

cf korvane-advance "$label" --force || roll_back "the deployment could not leave Test"
wait_for_status completed || roll_back "the deployment did not complete in $wait"

say "released: $to serves the route of $from"
