#!/usr/bin/env bash
# Puts the implementation of the installed cpp-httplib release (httplib.cc beside its httplib.h, and
# LICENSE) into deps/cpp-httplib (git-ignored, outside build/), for the self-contained local service.
# Debian ships cpp-httplib's implementation only as a shared library; its source package of the same
# version, with Debian's patches, is split into the two files the way the library was built (the
# header part as is, the implementation part without "inline "), and the header part must be the
# installed /usr/include/httplib.h. Does nothing when the files of that version are already there.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/debian-source.sh
dest=deps/cpp-httplib
if source_is_current "$dest" libcpp-httplib-dev httplib.cc; then
  exit 0
fi
work=deps/apt-cpp-httplib
top=$(fetch_debian_source libcpp-httplib-dev "$work")
rm -rf "$dest"
mkdir -p "$dest"
border='// ----------------------------------------------------------------------------'
awk -v border="$border" -v header="$dest/httplib.h" -v impl="$dest/httplib.cc" '
  BEGIN { print "#include \"httplib.h\"" > impl; print "namespace httplib {" > impl }
  index($0, border) { inside = !inside; next }
  inside { gsub(/inline /, ""); print > impl; next }
  { print > header }
  END { print "} // namespace httplib" > impl }' "$top/httplib.h"
cp "$top/LICENSE" "$dest/"
if ! cmp -s "$dest/httplib.h" /usr/include/httplib.h; then
  echo "cpp-httplib from the source package differs from /usr/include/httplib.h" >&2
  exit 1
fi
dpkg-query -W -f='${source:Version}' libcpp-httplib-dev >"$dest/VERSION"
rm -rf "$work"
