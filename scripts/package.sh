#!/usr/bin/env bash
# Builds the release artefact of the plug-in for linux64 into dist/:
#   korvane-linux64   the self-contained plug-in, stripped (cf install-plugin dist/korvane-linux64)
#   SHA256SUMS        its checksum (sha256sum -c SHA256SUMS)
#   repo-index.json   its entry for a cf plug-in repository (SHA-1 checksum, as repositories list it)
# KORVANE_DOWNLOAD_URL is the address the file will be published under (a placeholder otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/fetch-simdjson.sh
cmake --preset release >/dev/null
cmake --build --preset release --target korvane cfhost

mkdir -p dist
rm -f dist/korvane-linux64 dist/SHA256SUMS dist/repo-index.json
strip --strip-all -o dist/korvane-linux64 build/release/src/app/korvane

# The version as the plug-in itself announces it to the host.
metadata=$(build/release/tools/cfhost/cfhost metadata dist/korvane-linux64)
field() { printf '%s\n' "$metadata" | sed -n "s/^    \"$1\": \([0-9]*\),\{0,1\}$/\1/p" | head -1; }
version="$(field Major).$(field Minor).$(field Build)"
if ! [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  echo "package: no version in the plug-in's metadata" >&2
  exit 1
fi

(cd dist && sha256sum korvane-linux64 >SHA256SUMS)
sha1=$(sha1sum dist/korvane-linux64 | cut -d' ' -f1)
url=${KORVANE_DOWNLOAD_URL:-https://DOWNLOAD-HOST/korvane/$version/korvane-linux64}
cat >dist/repo-index.json <<JSON
{
  "plugins": [
    {
      "name": "korvane",
      "description": "Moves an app's traffic from one group of instances to its successor with the Korvane deployment service: create, advance, pause, resume, roll back, list, show, delete and check deployments.",
      "version": "$version",
      "binaries": [
        {
          "platform": "linux64",
          "url": "$url",
          "checksum": "$sha1"
        }
      ]
    }
  ]
}
JSON
echo "dist/korvane-linux64 $version ($(stat -c %s dist/korvane-linux64) bytes), dist/SHA256SUMS, dist/repo-index.json"
