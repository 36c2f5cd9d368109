#pragma once
// The backslash escapes that a JSON string and a quoted text in messages share.
#include <string_view>

namespace korvane::text {

// "\\\"", "\\\\", "\\n", "\\r" or "\\t" for the quote, the backslash, a line feed, a carriage return
// or a tab; empty for any other character.
constexpr std::string_view sharedEscape(char32_t c) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      return {};
  }
}

}  // namespace korvane::text
