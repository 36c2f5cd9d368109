#!/usr/bin/env bash
# Builds the release files into dist/:
#   korvane-linux64        the plug-in for x86_64 Linux: a static executable, HTTPS inside, stripped
#   korvane-linuxarm64     the same for arm64 Linux (aarch64), cross-compiled
#   korvane-osx            the plug-in for macOS 11 and later, one universal file (x86_64 and arm64),
#                          cross-compiled with Zig (scripts/package-macos.sh)
#   korvane-win64.exe      the plug-in for 64-bit Windows, cross-compiled with mingw-w64, stripped
#   korvane-sim-linux64    the local service, static the same way, stripped
#   SHA256SUMS             their checksums (sha256sum -c SHA256SUMS)
#   repo-index.json        the plug-in's entry for a cf plug-in repository (SHA-1 checksums, as
#                          repositories list them): linux64, osx, win64 and linuxarm64
# Builds only these (presets package, package-arm64, package-win64 and the two macOS ones: no tests,
# benchmarks or host emulator). Needs the compiler and the arm64 and mingw-w64 cross compilers, CMake,
# Ninja, zlib, OpenSSL and c-ares (for x86_64 and arm64, their static archives), zlib for mingw-w64,
# brotli's static archives and the cpp-httplib and nlohmann/json headers for the local service, llvm
# and npm for the macOS file (scripts/install-deps.sh installs them all), and the sources of curl,
# simdjson, cpp-httplib and zlib, fetched from Debian into deps/, and Zig, into .cache/zig, once
# (network only then).
# KORVANE_DOWNLOAD_URL is the folder the files will be published under (a placeholder otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/fetch-simdjson.sh
bash scripts/fetch-httplib.sh
bash scripts/fetch-curl.sh
jobs=${KORVANE_JOBS:-$(nproc)}
for preset in package package-arm64 package-win64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

# The version as CMake wrote it for the catalogue; every build must announce the same.
version=$(cat build/package/korvane-version)
if ! [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || [ "$version" != "$(cat build/package-arm64/korvane-version)" ] ||
  [ "$version" != "$(cat build/package-win64/korvane-version)" ]; then
  echo "package: no single plug-in version in build/package*/korvane-version" >&2
  exit 1
fi

mkdir -p dist
rm -f dist/korvane-linux64 dist/korvane-linuxarm64 dist/korvane-win64.exe dist/korvane-sim-linux64 dist/SHA256SUMS dist/repo-index.json
strip --strip-all -o dist/korvane-linux64 build/package/src/app/korvane
aarch64-linux-gnu-strip --strip-all -o dist/korvane-linuxarm64 build/package-arm64/src/app/korvane
x86_64-w64-mingw32-strip --strip-all -o dist/korvane-win64.exe build/package-win64/src/app/korvane.exe
strip --strip-all -o dist/korvane-sim-linux64 build/package/tools/korvane-sim/korvane-sim
bash scripts/package-macos.sh

files=(korvane-linux64 korvane-linuxarm64 korvane-osx korvane-win64.exe korvane-sim-linux64)
(cd dist && sha256sum "${files[@]}" >SHA256SUMS)
base=${KORVANE_DOWNLOAD_URL:-https://DOWNLOAD-HOST/korvane/$version}
binary() {  # platform file: one entry of the index's binaries
  printf '        {\n          "platform": "%s",\n          "url": "%s/%s",\n          "checksum": "%s"\n        }' \
    "$1" "${base%/}" "$2" "$(sha1sum "dist/$2" | cut -d' ' -f1)"
}
cat >dist/repo-index.json <<JSON
{
  "plugins": [
    {
      "name": "korvane",
      "description": "Moves an app's traffic from one group of instances to its successor with the Korvane deployment service: create, advance, pause, resume, roll back, list, show, delete and check deployments.",
      "version": "$version",
      "binaries": [
$(binary linux64 korvane-linux64),
$(binary linuxarm64 korvane-linuxarm64),
$(binary osx korvane-osx),
$(binary win64 korvane-win64.exe)
      ]
    }
  ]
}
JSON
for f in "${files[@]}"; do
  echo "dist/$f $version ($(stat -c %s "dist/$f") bytes)"
done
echo "dist/SHA256SUMS, dist/repo-index.json"
