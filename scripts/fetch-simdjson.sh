#!/usr/bin/env bash
# Puts the single-file source of the installed simdjson release (simdjson.cpp, simdjson.h, LICENSE)
# into build/deps/simdjson, for the self-contained plug-in. Debian ships simdjson only as a shared
# library; its source package of the same version carries these files. apt-get fetches it with a
# private source list (no change to the machine's apt configuration) and checks it against Debian's
# signed index. Does nothing when the files of that version are already there.
set -euo pipefail
cd "$(dirname "$0")/.."
dest=build/deps/simdjson
version=$(dpkg-query -W -f='${source:Version}' libsimdjson-dev)
if [ -f "$dest/VERSION" ] && [ "$(cat "$dest/VERSION")" = "$version" ] && [ -f "$dest/simdjson.cpp" ]; then
  exit 0
fi

work=build/deps/apt
rm -rf "$work" "$dest"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/source" "$dest"
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
echo "deb-src http://deb.debian.org/debian $codename main" >"$work/sources.list"
apt_opts=(-q -o "Dir::Etc::SourceList=$PWD/$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$PWD/$work/lists" -o "Dir::Cache=$PWD/$work/cache" -o Debug::NoLocking=1
  -o APT::Sandbox::User="$(id -un)")
echo "Fetching the source of simdjson $version from Debian"
apt-get "${apt_opts[@]}" update >/dev/null
(cd "$work/source" && apt-get "${apt_opts[@]}" source --download-only "simdjson=$version" >/dev/null)

upstream=${version%-*}
upstream=${upstream#*:}
tar -xzf "$work/source/simdjson_${upstream}.orig.tar.gz" -C "$work/source"
top="$work/source/simdjson-$upstream"
cp "$top/singleheader/simdjson.cpp" "$top/singleheader/simdjson.h" "$top/LICENSE" "$dest/"
# The source must be the release whose header the rest of the build was written against.
if ! cmp -s "$dest/simdjson.h" /usr/include/simdjson.h; then
  echo "simdjson $version from the source package differs from /usr/include/simdjson.h" >&2
  exit 1
fi
echo "$version" >"$dest/VERSION"
rm -rf "$work"
