#pragma once
// The default of the verbose option, taken from the trace variable of the host CLI.
#include <string_view>

namespace korvane::option_parser {

// The named environment variable read as a boolean (1, t, T, TRUE, true, True and 0, f, F, FALSE,
// false, False); unset, empty or any other text gives false.
bool GetDefaultDebugValue(std::string_view envVarName);

}  // namespace korvane::option_parser
