#pragma once
// The process's environment variables as UTF-8 (environment_posix.cpp, environment_windows.cpp: on
// Windows they come from the system as UTF-16, so a path with non-ASCII letters reads as it is).
#include <optional>
#include <string>
#include <string_view>

namespace korvane::environment {

// The value of the variable, or none when it is not set (an empty value is set).
std::optional<std::string> lookup(std::string_view name);

// The value of the variable; "" when it is not set.
std::string get(std::string_view name);

}  // namespace korvane::environment
