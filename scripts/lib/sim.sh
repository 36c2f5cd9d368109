# Shared by the demo and the benchmarks: a scratch folder removed on exit, the local service started
# in the background on a free port, and the host CLI's login written where and as cf writes it.
# Source it from bash; it defines functions only, plus `work` and `sim_pid` once sim_workdir ran.

# sim_workdir: makes the scratch folder `work` and arranges that the service is stopped and the
# folder removed when the script ends.
sim_workdir() {
  work=$(mktemp -d)
  sim_pid=
  trap sim_cleanup EXIT
}

sim_cleanup() {
  if [ -n "${sim_pid:-}" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  sim_pid=
  rm -rf "$work"
}

# sim_start SIM ARGS...: starts the service with its certificates in $work/certs; sets `url` to the
# address it names on its first line and `sim_pid`. Ends the script when the service does not start.
sim_start() {
  local program=$1
  shift
  "$program" --cert-dir "$work/certs" "$@" >"$work/sim.out" 2>"$work/sim.err" &
  sim_pid=$!
  url=
  for _ in $(seq 200); do
    url=$(sed -n 's/^listening on //p' "$work/sim.out" | head -1)
    [ -n "$url" ] && break
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$url" ]; then
    echo "korvane-sim did not start:" >&2
    cat "$work/sim.err" >&2
    exit 1
  fi
}

# sim_login USER ORG_GUID ORG_NAME SPACE_GUID SPACE_NAME: writes $work/cf/.cf/config.json as
# `cf login` does, with a bearer token shaped like a JWT naming USER (the local service checks no
# signature); sets `token` and exports CF_HOME, SSL_CERT_FILE and CF_KORVANE_ENDPOINT for the plug-in.
sim_login() {
  token="bearer $(sim_b64url '{"alg":"HS256","typ":"JWT"}').$(sim_b64url "{\"user_name\":\"$1\"}").$(sim_b64url sig)"
  mkdir -p "$work/cf/.cf"
  cat >"$work/cf/.cf/config.json" <<EOF
{
  "ConfigVersion": 4,
  "Target": "https://api.example.test",
  "AccessToken": "$token",
  "OrganizationFields": {"GUID": "$2", "Name": "$3"},
  "SpaceFields": {"GUID": "$4", "Name": "$5"},
  "Locale": ""
}
EOF
  export CF_HOME="$work/cf" SSL_CERT_FILE="$work/certs/ca.pem" CF_KORVANE_ENDPOINT="$url"
}

# sim_b64url TEXT: TEXT in base64url without padding, as JWT parts are written.
sim_b64url() {
  printf '%s' "$1" | base64 -w0 | tr '+/' '-_' | tr -d '='
}
