#!/usr/bin/env bash
# Rehearses examples/pipeline.sh offline: starts korvane-sim on this machine with a fast clock, logs
# `cf` in to it (a login of its own, in a scratch folder: ~/.cf is never touched), runs the pipeline
# and stops the service.
#
#   bash examples/rehearse.sh [--fail-in PHASE] [--journal FILE] [--http] [--keep]
#
#   --fail-in PHASE  script a failure: the service fails the deployment when it reaches PHASE
#                    (initial: at its creation, rampup, test or rampdown), as a crashing app would
#   --journal FILE   keep the service's record of every request it served in FILE
#   --http           serve plain HTTP instead of HTTPS with a CA of its own
#   --keep           leave the service running afterwards, to look at it (its page, cf korvane-list)
#
# Exit status: 0 the pipeline released; 1 the deployment failed and the pipeline rolled it back (the
# last line says so, or what became of it); 2 nothing was rehearsed, the line before says why: no cf
# on PATH, the korvane plug-in not installed in it, korvane-sim did not start, the failure could not be
# armed, or the deployment was never created. Environment: KORVANE_SIM names the korvane-sim program
# (default: korvane-sim on PATH); every setting of pipeline.sh passes through (RELEASE_LABEL defaults
# to rehearsal here). cf looks for its plug-ins in CF_PLUGIN_HOME, by default your own (the CF_HOME
# you had, or your home folder), though its login is the rehearsal's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sim=${KORVANE_SIM:-korvane-sim}
fail_in=
journal=
http=
keep=
refuse() {
  echo "rehearsal: $1" >&2
  echo "usage: bash examples/rehearse.sh [--fail-in PHASE] [--journal FILE] [--http] [--keep]" >&2
  exit 2
}
not_rehearsed() {
  echo "rehearsal: $1; nothing was rehearsed" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case $1 in
    --fail-in) [ $# -ge 2 ] || refuse "--fail-in needs a phase: initial, rampup, test or rampdown"; fail_in=$2; shift 2 ;;
    --journal) [ $# -ge 2 ] || refuse "--journal needs a file"; journal=$2; shift 2 ;;
    --http) http=1; shift ;;
    --keep) keep=1; shift ;;
    *) refuse "unknown option $1" ;;
  esac
done

command -v cf >/dev/null || not_rehearsed "there is no cf on PATH: install cf and the korvane plug-in first"
# The rehearsal's login replaces CF_HOME; the plug-ins stay where they were installed.
export CF_PLUGIN_HOME=${CF_PLUGIN_HOME:-${CF_HOME:-$HOME}}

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
"$sim" --background --speed 60 --login "$work/cf" --env-file "$work/env" ${http:+--http} \
  ${journal:+--journal "$journal"} >"$work/started" || not_rehearsed "korvane-sim did not start"
. "$work/env"
if ! cf korvane-service-info >"$work/info" 2>&1; then
  not_rehearsed "cf korvane-service-info failed (is the korvane plug-in installed? cf plugins lists it): $(tail -n 1 "$work/info")"
fi

export RELEASE_LABEL=${RELEASE_LABEL:-rehearsal}
if [ -n "$fail_in" ]; then
  # The control client arms the failure for the deployment the pipeline is about to create.
  if ! answer=$("$sim" control --env-file "$work/env" fail "$RELEASE_LABEL" "$fail_in" 2>&1 >/dev/null); then
    not_rehearsed "the failure in $fail_in was not armed: ${answer#korvane-sim control: }"
  fi
  echo "rehearsal: $RELEASE_LABEL will fail in phase $fail_in"
fi
echo "rehearsal: watch it at $(sed -n 's/^web page: //p' "$work/started")"
status=0
bash "$here/pipeline.sh" || status=$?
echo "rehearsal: the pipeline ended with status $status"
if [ "$status" = 1 ]; then
  # What became of the deployment, in the plug-in's words.
  if ! outcome=$(cf korvane-check-status "$RELEASE_LABEL" --quiet 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g' | tail -n 1); then
    not_rehearsed "the pipeline failed before $RELEASE_LABEL was created (its lines above say why)"
  fi
  case $outcome in
    "rolled back") echo "rehearsal: $RELEASE_LABEL failed and was rolled back" ;;
    *) echo "rehearsal: $RELEASE_LABEL failed and was not rolled back (status: $outcome)" ;;
  esac
fi
if [ -n "$keep" ]; then
  trap - EXIT
  echo "rehearsal: korvane-sim goes on as process $KORVANE_SIM_PID; for cf and its controls: . $work/env"
  echo "rehearsal: stop it with: kill $KORVANE_SIM_PID; rm -rf $work"
fi
exit "$status"
