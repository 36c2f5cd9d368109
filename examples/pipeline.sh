#!/usr/bin/env bash
# A release pipeline of the kind a release engineer writes: move the route of an app from its running
# group to the new one with the Korvane service, and get out cleanly when anything goes wrong.
#
#   1. create the deployment (automatic phases: Rampup, Test, Rampdown);
#   2. wait until it reaches Test, and check that the service has not failed it;
#   3. run the smoke tests against the new group (here: a command of your own, SMOKE_TEST);
#   4. advance: end Test now that the smoke tests passed;
#   5. wait until the deployment has completed.
# Any failure rolls the deployment back, waits for the rollback, and ends the script with status 1.
#
# It only needs `cf` with the korvane plug-in, logged in and targeting the space. Settings:
#   RELEASE_LABEL  the deployment's label (default: release-<date and time>)
#   FROM_GROUP     the app group serving now (default web-v1)
#   TO_GROUP       the app group to move to (default web-v2)
#   SMOKE_TEST     a command that checks the new group (default: true, no check)
#   WAIT           how long each wait may take (default 10m)
set -uo pipefail

label=${RELEASE_LABEL:-release-$(date +%Y%m%d-%H%M%S)}
from=${FROM_GROUP:-web-v1}
to=${TO_GROUP:-web-v2}
smoke_test=${SMOKE_TEST:-true}
wait=${WAIT:-10m}

say() { printf '\npipeline: %s\n' "$*"; }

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

say "releasing $to in place of $from as $label"
cf korvane-create "$from" "$to" --label "$label" --rampup 2m --test 60m --rampdown 2m \
  --description "release pipeline" || { say "FAILED: the deployment was not created"; exit 1; }

cf korvane-check-phase "$label" --phase test --wait "$wait" || roll_back "Test was not reached"
cf korvane-check-status "$label" --status in_progress || roll_back "the service stopped the deployment"

say "smoke tests: $smoke_test"
sh -c "$smoke_test" || roll_back "the smoke tests failed"

cf korvane-advance "$label" --force || roll_back "the deployment could not leave Test"
cf korvane-check-status "$label" --status completed --wait "$wait" || roll_back "the deployment did not complete"

say "released: $to serves the route of $from"
