#pragma once
// Lexical clean-up of a path, the same on every platform but for its separator.
#include <string>
#include <string_view>

namespace korvane::config {

// The path with repeated separators, "." and ".." resolved and no trailing separator; a rooted path
// stays rooted and ".." above its root is dropped; "" becomes ".".
std::string cleanPath(std::string_view path, char separator);

}  // namespace korvane::config
