#pragma once
// Decompression of gzip data, for the embedded files.
#include <string>
#include <string_view>

#include "errors/error.h"

namespace korvane::i18n {

// The decompressed bytes of one gzip member. On failure the error reads "Read %q: %v": the path in
// double quotes, then what is wrong ("gzip: invalid header", "unexpected EOF", ...).
Result<std::string> gunzip(std::string_view path, std::string_view data);

}  // namespace korvane::i18n
