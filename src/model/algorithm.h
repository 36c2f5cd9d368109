#pragma once
// Scaling algorithms: "rb" (red/black: both groups at full size at once) and "rorb"
// (resource-optimised red/black: one original instance removed for every new one started).
#include <array>
#include <string>
#include <string_view>

#include "errors/error.h"

namespace korvane::model {

inline constexpr std::array<std::string_view, 2> Algorithms = {"rb", "rorb"};
inline constexpr std::string_view DefaultAlgorithm = "rb";

// The algorithm named exactly (case-sensitive), or "unknown" and "Could not parse algorithm string
// (<text>), expected to be one of (rb, rorb)".
Result<std::string> ParseAlgorithm(std::string_view algorithmAsStringParam);

}  // namespace korvane::model
