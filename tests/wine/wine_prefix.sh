#!/usr/bin/env bash
# wine_prefix.sh start|stop PREFIX: the wine prefix of the tests of the Windows plug-in, in the build
# folder. start creates it on the first run (no display needed; the .NET and browser components that
# wine would offer to download are turned off) and keeps one wine server running for the tests, so
# each Windows program starts at once; stop ends that server.
set -euo pipefail
action=$1 prefix=$2
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine64=${KORVANE_WINE64:-/usr/lib/wine/wine64}
wineserver=${KORVANE_WINESERVER:-/usr/lib/wine/wineserver}
case $action in
  start)
    if [ ! -f "$prefix/system.reg" ]; then
      mkdir -p "$prefix"
      "$wine64" wineboot --init >/dev/null 2>&1
      "$wineserver" -w
    fi
    # A server of this prefix that still runs (status 2) serves as well.
    "$wineserver" -p </dev/null >/dev/null 2>&1 || [ $? = 2 ]
    # The first program starts wine's own background services, which keep the standard output and
    # error they were started with: here, not the tests', so that ctest does not wait for them.
    "$wine64" cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  stop)
    "$wineserver" -k </dev/null >/dev/null 2>&1 || true
    ;;
esac
