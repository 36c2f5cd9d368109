#!/usr/bin/env bash
# Rehearses examples/pipeline.sh offline: starts korvane-sim on this machine with a fast clock, logs
# `cf` in to it (a login of its own, in a scratch folder: ~/.cf is never touched), runs the pipeline
# and stops the service. The exit status is the pipeline's.
#
#   bash examples/rehearse.sh [--fail-in PHASE] [--journal FILE]
#
#   --fail-in PHASE  script a failure: the service fails the deployment when it reaches PHASE
#                    (initial, rampup, test or rampdown), as a crashing app would
#   --journal FILE   keep the service's record of every request it served in FILE
#
# Environment: KORVANE_SIM names the korvane-sim program (default: korvane-sim on PATH); every
# setting of pipeline.sh passes through (RELEASE_LABEL defaults to rehearsal here).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sim=${KORVANE_SIM:-korvane-sim}
fail_in=
journal=
while [ $# -gt 0 ]; do
  case $1 in
    --fail-in) fail_in=$2; shift 2 ;;
    --journal) journal=$2; shift 2 ;;
    *) echo "usage: $0 [--fail-in PHASE] [--journal FILE]" >&2; exit 2 ;;
  esac
done

work=$(mktemp -d)
KORVANE_SIM_PID=
stop() {
  if [ -n "$KORVANE_SIM_PID" ]; then
    kill "$KORVANE_SIM_PID" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$KORVANE_SIM_PID" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -rf "$work"
}
trap stop EXIT

# The two lines that start the service and point cf and the plug-in at it. One minute of service time
# passes every second, so the phases of the pipeline take seconds.
"$sim" --background --speed 60 --login "$work/cf" --env-file "$work/env" ${journal:+--journal "$journal"} >/dev/null
. "$work/env"

export RELEASE_LABEL=${RELEASE_LABEL:-rehearsal}
if [ -n "$fail_in" ]; then
  # The control interface arms the failure for the deployment the pipeline is about to create.
  curl -sS --fail-with-body --cacert "$SSL_CERT_FILE" -H "Authorization: bearer $KORVANE_SIM_TOKEN" \
    -d "{\"deployment\":\"$RELEASE_LABEL\",\"phase\":\"$fail_in\"}" "$CF_KORVANE_ENDPOINT/control/fail" >/dev/null
  echo "rehearsal: $RELEASE_LABEL will fail in phase $fail_in"
fi
echo "rehearsal: watch it at $CF_KORVANE_ENDPOINT/ui/"
status=0
bash "$here/pipeline.sh" || status=$?
echo "rehearsal: the pipeline ended with status $status"
exit "$status"
