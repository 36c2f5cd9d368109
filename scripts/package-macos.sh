#!/usr/bin/env bash
# Builds dist/korvane-osx: the plug-in for macOS 11 and later, one universal file holding an x86_64
# slice and an arm64 slice (the host serves its "osx" file to Intel and Apple silicon Macs alike).
# Each slice is cross-compiled with Zig (presets package-macos-x86_64 and package-macos-arm64,
# cmake/macos.cmake); Debian's llvm joins them (llvm-lipo). The file links libSystem alone: libcurl is
# the Mac's own, loaded when the first request goes out, and zlib is compiled in.
# Zig is the npm package pinned with its integrity hash in tools/zig/package-lock.json, installed here
# into .cache/zig (git-ignored) by scripts/install-zig.sh when it is not there yet. Called by
# scripts/package.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-zig.sh
bash scripts/fetch-curl.sh
bash scripts/fetch-zlib.sh
bash scripts/fetch-simdjson.sh
jobs=${KORVANE_JOBS:-$(nproc)}
# Zig compiles and caches on its own; the compiler cache of the other builds is not used.
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
for preset in package-macos-x86_64 package-macos-arm64; do
  cmake --preset "$preset" >/dev/null
  # The plug-in alone: the release files of Linux (the local service) are not built for a Mac.
  cmake --build --preset "$preset" -j "$jobs" --target korvane
done

lipo=$(llvm-config --bindir)/llvm-lipo
work=build/package-macos
rm -rf "$work"
mkdir -p "$work" dist
for arch in x86_64 arm64; do
  # Not stripped further: the arm64 slice's signature covers the file as linked (Release builds carry
  # no debug information).
  cp "build/package-macos-$arch/src/app/korvane" "$work/korvane-$arch"
  # Zig's linker exports the C++ runtime it links in: only the entry point (and the header every Mac
  # executable exports) stay, and the signature is brought up to date.
  python3 scripts/lib/macho_exports.py "$work/korvane-$arch" __mh_execute_header _main
done
rm -f dist/korvane-osx
"$lipo" -create "$work/korvane-x86_64" "$work/korvane-arm64" -output dist/korvane-osx
chmod +x dist/korvane-osx
"$lipo" -info dist/korvane-osx
