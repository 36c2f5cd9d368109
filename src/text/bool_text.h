#pragma once
// The boolean texts users may give in options and environment variables.
#include <optional>
#include <string_view>

namespace korvane::text {

// 1, t, T, TRUE, true, True are true; 0, f, F, FALSE, false, False are false; any other text is
// not a boolean.
std::optional<bool> parseBoolText(std::string_view text);

}  // namespace korvane::text
