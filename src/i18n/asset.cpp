/*
 * Looks up embedded files by name and unpacks them with gunzip. The existence check and the read
 * share one linear search, so both accept the same names. Nothing is cached: the table keeps the
 * compressed bytes and each read returns a fresh string.
 */
#include <algorithm>
#include <string>

#include "i18n/embedded_assets.h"
#include "i18n/gzip.h"
#include "i18n/i18n.h"

namespace korvane::i18n {
namespace {

// Names may be written with Windows separators; the table uses "/".
std::string canonicalName(std::string_view name) {
  std::string canonical(name);
  std::replace(canonical.begin(), canonical.end(), '\\', '/');
  return canonical;
}

const EmbeddedAsset* find(std::span<const EmbeddedAsset> files, std::string_view name) {
  const std::string canonical = canonicalName(name);
  for (const auto& file : files) {
    if (canonical == file.name) return &file;
  }
  return nullptr;
}

}  // namespace

bool hasAsset(std::string_view name) {
  return find(embeddedAssets(), name) != nullptr;
}

Result<std::string> assetFrom(std::span<const EmbeddedAsset> files, std::string_view name) {
  const EmbeddedAsset* file = find(files, name);
  if (file == nullptr) return {{}, Error("Asset " + std::string(name) + " not found")};
  // gunzip gets the table's spelling of the name, so for "i18n\messages\fr.json" its own message
  // shows slashes while the text around it keeps the caller's backslashes.
  auto bytes = gunzip(file->name, {reinterpret_cast<const char*>(file->data), file->size});
  if (!bytes.ok()) {
    return {{}, Error("Asset " + std::string(name) + " can't read by error: " + bytes.err->text())};
  }
  return bytes;
}

Result<std::string> Asset(std::string_view name) {
  return assetFrom(embeddedAssets(), name);
}

}  // namespace korvane::i18n
