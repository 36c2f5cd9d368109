#!/usr/bin/env bash
# Puts the source of the installed curl release, with Debian's patches, into deps/curl (git-ignored,
# outside build/: a clean rebuild needs no network): the Linux release files compile libcurl in (HTTP
# and HTTPS only), and the macOS file compiles against its headers. The version is the one of
# Debian's curl package on this machine (recorded in deps/curl/VERSION); a security fix in it reaches
# users by a new release of the plug-in. Does nothing when that version is already there.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/debian-source.sh
dest=deps/curl
if source_is_current "$dest" curl libcurl.pc.in; then
  exit 0
fi
work=deps/apt-curl
top=$(fetch_debian_source curl "$work")
rm -rf "$dest"
mkdir -p "$dest"
# What a build of the library needs: its CMake files, headers and sources, and the licence.
cp -r "$top/CMakeLists.txt" "$top/CMake" "$top/include" "$top/lib" "$top/COPYING" "$top/curl-config.in" \
  "$top/libcurl.pc.in" "$dest/"
dpkg-query -W -f='${source:Version}' curl >"$dest/VERSION"
rm -rf "$work"
