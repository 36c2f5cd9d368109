# Shared by the demo and the benchmarks: a scratch folder removed on exit, and the local service started
# in the background on a free port, writing the host CLI's login itself, where and as cf writes it.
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

# sim_start SIM ARGS...: starts the service with its certificates in $work/certs and its login for cf
# in $work/cf (ARGS may name it: --user, --org, --space-name, --space-guid); sets `url` to the address
# it names on its first line and `sim_pid`, writes the Authorization header of the login to
# $work/auth (for curl -H @"$work/auth": the token is on no command line), and exports CF_HOME,
# SSL_CERT_FILE and CF_KORVANE_ENDPOINT for the plug-in. Ends the script when the service does not
# start.
sim_start() {
  local program=$1
  shift
  "$program" --cert-dir "$work/certs" --login "$work/cf" --env-file "$work/sim.env" "$@" \
    >"$work/sim.out" 2>"$work/sim.err" &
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
  . "$work/sim.env"
  (umask 077 && printf 'Authorization: bearer %s\n' "$KORVANE_SIM_TOKEN" >"$work/auth")
}
