#!/usr/bin/env bash
# Puts the single-file source of the installed simdjson release (simdjson.cpp, simdjson.h, LICENSE)
# into deps/simdjson (git-ignored, outside build/: a clean rebuild needs no network), for the
# self-contained plug-in. Debian ships simdjson only as a shared library; its source package of the
# same version carries these files. Does nothing when the files of that version are already there.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/debian-source.sh
dest=deps/simdjson
if source_is_current "$dest" libsimdjson-dev simdjson.cpp; then
  exit 0
fi
work=deps/apt-simdjson
top=$(fetch_debian_source libsimdjson-dev "$work")
rm -rf "$dest"
mkdir -p "$dest"
cp "$top/singleheader/simdjson.cpp" "$top/singleheader/simdjson.h" "$top/LICENSE" "$dest/"
# The source must be the release whose header the rest of the build was written against.
if ! cmp -s "$dest/simdjson.h" /usr/include/simdjson.h; then
  echo "simdjson from the source package differs from /usr/include/simdjson.h" >&2
  exit 1
fi
dpkg-query -W -f='${source:Version}' libsimdjson-dev >"$dest/VERSION"
rm -rf "$work"
