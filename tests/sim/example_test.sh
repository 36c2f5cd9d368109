#!/usr/bin/env bash
# Runs the example pipeline as CI does, through examples/rehearse.sh with the cf stand-in on PATH, and
# checks its exit status, what it says and the requests the service served (its journal):
#   happy:     status 0; one create, a fast-forward step out of Test, no rollback;
#   initial, rampup, test, rampdown: the service fails the deployment in that phase (armed through the
#              control client; in Initial at its creation); status 1, no step (but the one out of Test
#              before Rampdown), a rollback from that phase that comes at the next look, not after a
#              round or the whole wait (WAIT is 10 minutes here);
#   final:     a deployment cannot fail in Final: nothing is created, status 2, and the service's
#              reason is shown (as --fail-in without a phase is refused with status 2 and why);
#   setup:     a rehearsal that cannot run ends with 2 and says why, never with the 1 of a rehearsed
#              failure: no cf on PATH, no plug-in behind cf, a create the service refused; and the CI
#              files fetch the release this build makes.
#
#   example_test.sh SOURCE_DIR BUILD_DIR happy|initial|rampup|test|final|setup
set -euo pipefail
source_dir=$1
build=$2
mode=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export KORVANE_SIM=$build/tools/korvane-sim/korvane-sim
export KORVANE_CFHOST=$build/tools/cfhost/cfhost
export KORVANE_PLUGIN=$build/src/app/korvane
export PATH=$source_dir/examples/ci:$PATH
export RELEASE_LABEL=rehearsal-$mode WAIT=10m CF_COLOR=false LANG=
unset CF_TRACE LC_ALL

failed=0
check() {  # check DESCRIPTION COMMAND...: runs the command quietly, reports the outcome
  local what=$1
  shift
  if "$@" >/dev/null 2>&1; then echo "ok: $what"; else echo "NOT OK: $what"; failed=1; fi
}

if [ "$mode" = setup ]; then
  # rehearse CASE ENV...: the failure step of the CI files, --fail-in test, with these settings.
  rehearse() {
    local name=$1
    shift
    local status=0
    env "$@" "$BASH" "$source_dir/examples/rehearse.sh" --fail-in test >"$work/$name" 2>&1 || status=$?
    cat "$work/$name"
    check "$name: exit status 2 (was $status)" test "$status" = 2
  }
  mkdir "$work/path-without-cf"
  ln -s "$(command -v dirname)" "$work/path-without-cf/dirname"
  rehearse no-cf PATH="$work/path-without-cf"
  check "no-cf: says so" grep -q "rehearsal: there is no cf on PATH: install cf and the korvane plug-in first; nothing was rehearsed" "$work/no-cf"
  rehearse no-plugin KORVANE_PLUGIN="$work/no-such-plugin"
  check "no-plugin: says so" grep -q "rehearsal: cf korvane-service-info failed (is the korvane plug-in installed? cf plugins lists it): " "$work/no-plugin"
  rehearse refused-create FROM_GROUP=web-v1 TO_GROUP=web-v1
  version=$(cat "$build/korvane-version")
  for file in github-actions.yml gitlab-ci.yml; do
    check "$file fetches release $version" grep -q "KORVANE_RELEASE: .*/korvane/$version\"\?\$" "$source_dir/examples/ci/$file"
  done
  check "refused-create: says so" grep -q "rehearsal: the pipeline failed before rehearsal-setup was created (its lines above say why); nothing was rehearsed" "$work/refused-create"
  exit "$failed"
fi

args=(--journal "$work/journal")
[ "$mode" = happy ] || args+=(--fail-in "$mode")
status=0
bash "$source_dir/examples/rehearse.sh" "${args[@]}" >"$work/out" 2>&1 || status=$?
cat "$work/out"

# served METHOD PATH_REGEX STATUS: how many requests of the journal match.
served() {
  grep -cE "\"method\":\"$1\",\"target\":\"$2\",.*\"status\":$3\}\$" "$work/journal" || true
}
space='/v1/[0-9a-f-]{36}/update'
echo "--- journal"
cat "$work/journal"
echo "---"
check "every journal line has a time stamp" bash -c "! grep -vE '^\{\"time\":\"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:.]{12}Z\"' '$work/journal'"
check "no request to the service was refused by its rules" bash -c "! grep -E '\"target\":\"/v1/.*\"status\":(400|409)' '$work/journal'"
if [ "$mode" = final ]; then
  bash "$source_dir/examples/rehearse.sh" --fail-in >"$work/usage" 2>&1 && usage_status=0 || usage_status=$?
  check "--fail-in without a phase: status 2 and why" test "$usage_status" = 2
  check "--fail-in without a phase: status 2 and why" grep -q "rehearsal: --fail-in needs a phase: initial, rampup, test or rampdown" "$work/usage"
  check "exit status 2 (was $status)" test "$status" = 2
  check "the control refused the failure" test "$(served POST /control/fail 400)" = 1
  check "nothing was created" test "$(served POST "$space/" '[0-9]+')" = 0
  check "the rehearsal names the reason" grep -q "rehearsal: the failure in final was not armed: A deployment cannot fail in phase Final" "$work/out"
  exit "$failed"
fi
check "one deployment created" test "$(served POST "$space/" 201)" = 1
if [ "$mode" = happy ]; then
  check "exit status 0 (was $status)" test "$status" = 0
  check "one step, out of Test" grep -qF '"body":"{\"from_phase\":2,\"to_phase\":3,\"step_type\":\"fast-forward\"}"' "$work/journal"
  check "a step answered 200" test "$(served PUT "$space/[0-9a-f]{24}/action/step/" 200)" = 1
  check "no rollback" test "$(served PUT "$space/[0-9a-f]{24}/action/abort/" '[0-9]+')" = 0
  check "the pipeline says it released" grep -q "pipeline: released" "$work/out"
  exit "$failed"
fi
phase=$(case $mode in initial) echo 0 ;; rampup) echo 1 ;; test) echo 2 ;; rampdown) echo 3 ;; esac)
check "exit status 1 (was $status)" test "$status" = 1
check "the failure was armed through the control interface" test "$(served POST /control/fail 200)" = 1
steps=$([ "$mode" = rampdown ] && echo 1 || echo 0)
check "$steps step(s)" test "$(served PUT "$space/[0-9a-f]{24}/action/step/" '[0-9]+')" = "$steps"
check "a rollback from phase $phase, accepted" grep -qE '"target":"/v1/[^"]*/action/abort/","body":"\{\\"from_phase\\":'"$phase"'\}","status":200' "$work/journal"
check "the pipeline names the reason" grep -q "the service stopped the deployment (status: failed); rolling back rehearsal-$mode" "$work/out"
check "the rehearsal reports the rollback" grep -q "rehearsal: rehearsal-$mode failed and was rolled back" "$work/out"
# Seen at the first look after the failure, where waiting out WAIT would take sixty reads: a few
# reads between the create and the rollback (the wait for Test polls through Rampup), and in Rampdown,
# where a round would take two more, a read or two after the step into it.
if [ "$mode" = rampdown ]; then
  since='"method":"PUT","target":"\/v1\/[^"]*\/action\/step\/' most=3
else
  since='"method":"POST","target":"\/v1\/' most=8
fi
reads=$(sed -n "/$since/,/action\/abort\//p" "$work/journal" | grep -c '"method":"GET"' || true)
check "the rollback came at the first look after the failure ($reads reads before it)" test "$reads" -le "$most"
exit "$failed"
