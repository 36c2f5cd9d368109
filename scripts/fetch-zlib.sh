#!/usr/bin/env bash
# Puts the source of zlib, with Debian's patches, into deps/zlib (git-ignored, outside build/): the
# macOS file compiles it in, as a Mac's own zlib would be a second library linked beside the system's.
# The version is the release's (Debian 12's zlib 1.2.13.dfsg-1); its one security update since
# (+deb12u1) changes only minizip, which is not compiled. Does nothing when it is already there.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/debian-source.sh
dest=deps/zlib
version=1:1.2.13.dfsg-1
if [ -f "$dest/zlib.h" ] && [ "$(cat "$dest/VERSION" 2>/dev/null)" = "$version" ]; then
  exit 0
fi
work=deps/apt-zlib
top=$(fetch_debian_source "zlib1g:$(dpkg --print-architecture)" "$work" "$version")
rm -rf "$dest"
mkdir -p "$dest"
# The library's own sources and headers, and its licence (in its README).
cp "$top"/*.c "$top"/*.h "$top/README" "$dest/"
echo "$version" >"$dest/VERSION"
rm -rf "$work"
