#pragma once
// Decimal integers as settings and option values are written.
#include <cstdint>
#include <optional>
#include <string_view>

namespace korvane::text {

// A decimal integer with an optional sign: "105", "+7", "-3", "007". Nothing for any other text
// ("", "+", "+-1", " 1", "1.2") or a value beyond 64 bits.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text);

}  // namespace korvane::text
