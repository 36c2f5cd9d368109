#pragma once
// Files built into the executable, stored gzip-compressed (the table is generated at build time).
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "errors/error.h"

namespace korvane::i18n {

struct EmbeddedAsset {
  const char* name;  // path with "/" separators, for example "i18n/messages/fr.json"
  const unsigned char* data;
  std::size_t size;
};

// Every embedded file, in no particular order.
std::span<const EmbeddedAsset> embeddedAssets();

// Whether a file of that name (backslashes read as "/") is embedded; nothing is decompressed.
bool hasAsset(std::string_view name);

// Asset over a given table: "Asset %s not found" when absent, "Asset %s can't read by error: %v"
// when the stored bytes do not decompress.
Result<std::string> assetFrom(std::span<const EmbeddedAsset> files, std::string_view name);

}  // namespace korvane::i18n
