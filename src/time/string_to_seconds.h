#pragma once
// The value of a phase duration option in whole seconds, as the create request sends it.
#include <cstdint>
#include <string_view>

#include "errors/error.h"

namespace korvane::time {

// First as a duration with units ("300s", "1.5h", "1h30m", "-5s"; the fraction dropped toward zero,
// so "100ms" is 0 and "-1.5s" is -1), then as a plain decimal integer ("300", "-5"). Otherwise -1 and
// "Invalid duration <text>". Zero and negative values are returned as they are.
Result<std::int64_t> StringToSeconds(std::string_view text);

}  // namespace korvane::time
