#!/usr/bin/env bash
# The service's web page in a real browser (Debian's chromium, headless, no network but the loopback):
# while deployments run, the page's script must have drawn them (checked in the DOM after the script
# ran), showing service text as text, and a screenshot is written for people to look at.
#
#   page_test.sh SIM SCREENSHOT
# Exits 77 (skipped) when chromium is not installed; scripts/install-deps.sh installs it.
set -euo pipefail
sim=$1
screenshot=$2
browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "chromium is not installed: skipped"; exit 77; }
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Plain HTTP keeps the browser away from the service's own certificate authority.
"$sim" --http --speed 60 --env-file "$work/env" --org acme --space-name staging >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 200); do grep -q '^listening on ' "$work/out" 2>/dev/null && break; sleep 0.05; done
. "$work/env"
url=$CF_KORVANE_ENDPOINT
create() {  # create SPACE BODY
  curl -sSf -o /dev/null -H "Authorization: bearer $KORVANE_SIM_TOKEN" -d "$2" "$url/v1/$1/update/"
}
phases='"phases":[{"id":1,"desired_duration":120},{"id":2,"desired_duration":900},{"id":3,"desired_duration":120}]'
create space-1 "{$phases,\"label\":\"checkout\",\"group_A\":\"checkout-v1\",\"group_B\":\"checkout-v2\",\"description\":\"nightly\"}"
create space-1 "{$phases,\"label\":\"<img src=x onerror=alert(1)>\",\"group_A\":\"cart-v1\",\"group_B\":\"cart-v2\",\"autotransition\":false}"
create space-2 "{$phases,\"label\":\"search\",\"group_A\":\"search-v1\",\"group_B\":\"search-v2\"}"
sleep 3  # three minutes of service time: the automatic ones are in Test
# Held, the page shows the same moment to both browser runs.
curl -sSf -o /dev/null -H "Authorization: bearer $KORVANE_SIM_TOKEN" -d '{"action":"hold"}' "$url/control/clock"

# browse ARGS...: chromium with a fresh profile, nothing fetched but the page; gives the script
# virtual time to fetch the state and draw.
browse() {
  timeout 120 "$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync --disable-extensions \
    --disable-default-apps --user-data-dir="$work/profile-$1" --virtual-time-budget=5000 "${@:2}" "$url/ui/" \
    2>>"$work/browser.err"
}
browse dom --dump-dom >"$work/dom.html"
mkdir -p "$(dirname "$screenshot")"
browse shot --window-size=1280,720 --hide-scrollbars --screenshot="$screenshot" >/dev/null

failed=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@" >/dev/null 2>&1; then echo "ok: $what"; else echo "NOT OK: $what"; failed=1; fi
}
# Each deployment is a table row with its id; the page's markup is simple enough for grep.
check "the script drew the deployments" grep -q '<tr class="deployment" data-id="[0-9a-f]\{24\}">' "$work/dom.html"
check "both spaces are shown" grep -q 'Space staging of acme' "$work/dom.html"
check "labels and groups" grep -q '<div class="name">checkout</div>' "$work/dom.html"
check "status of a running deployment" grep -q '<td class="status status-IN_PROGRESS">IN_PROGRESS</td>' "$work/dom.html"
check "a label with markup is shown as text" grep -qF '<div class="name">&lt;img src=x onerror=alert(1)&gt;</div>' "$work/dom.html"
check "no element came from service text" bash -c "! grep -q '<img' '$work/dom.html'"
check "Rampup's bar is full" grep -qE 'data-phase="Rampup">.{0,200}class="fill" style="width: 100%;"' "$work/dom.html"
check "Test's bar is filling" grep -qE 'class="phase active" data-phase="Test">.{0,200}class="fill" style="width: ([1-9]|[1-9][0-9])%;"' "$work/dom.html"
check "the service time is shown, held" grep -qE '<span id="service-time">[0-9]{4}-[0-9]{2}-[0-9]{2}T[^<]*</span> <span id="held">clock held</span>' "$work/dom.html"
check "the screenshot was written" test -s "$screenshot"
if [ "$failed" != 0 ]; then
  echo "--- page after its script ran"
  cat "$work/dom.html"
  echo "--- browser's messages"
  tail -20 "$work/browser.err"
fi
exit "$failed"
