#pragma once
// Numbers the service reads from its options, controls and page queries: the whole text, in
// decimal, with nothing before or after it.
#include <charconv>
#include <optional>
#include <string_view>

namespace korvane::sim {

template <class Number>
std::optional<Number> wholeNumber(std::string_view text) {
  Number n{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

}  // namespace korvane::sim
