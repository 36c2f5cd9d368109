#pragma once
// Texts joined with a separator.
#include <string>
#include <string_view>

namespace korvane::text {

// The items, each convertible to std::string_view, with separator between two neighbours:
// joinTexts({"rb", "rorb"}, ", ") is "rb, rorb"; no items give "".
template <class Range>
std::string joinTexts(const Range& items, std::string_view separator) {
  std::string out;
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += separator;
    out += std::string_view(item);
    first = false;
  }
  return out;
}

}  // namespace korvane::text
