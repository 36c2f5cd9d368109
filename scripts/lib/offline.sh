# The builds and tests of scripts/test.sh run in a network namespace of their own with only the
# loopback interface up, where the machine allows it (as root, with unshare and ip), so that nothing a
# test starts (the plug-in, korvane-sim, the host emulator, curl, Chromium, the Go oracle) can reach
# past the machine. Installing and fetching need the network and come first.
#
# Source it from bash, then `offline_from_here "$0" "$@"`: outside the namespace it starts the script
# again inside one (KORVANE_OFFLINE=namespace), where the script goes on past what needs the network;
# where no namespace can be made it says so and the script goes on as it is (KORVANE_OFFLINE=none).
offline_from_here() {
  [ -z "${KORVANE_OFFLINE:-}" ] || return 0
  if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null && command -v ip >/dev/null &&
    unshare --net true 2>/dev/null; then
    echo "Building and testing in a network namespace of its own: only the loopback interface is up"
    exec unshare --net -- env KORVANE_OFFLINE=namespace bash -c 'ip link set lo up && exec bash "$@"' bash "$@"
  fi
  echo "note: building and testing with the machine's network (a namespace of their own needs root," \
    "unshare and ip)" >&2
  export KORVANE_OFFLINE=none
}
