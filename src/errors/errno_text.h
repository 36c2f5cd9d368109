#pragma once
// The system's text for an error number, as the host's own tools print it.
#include <string>

namespace korvane::errors {

// The message for an errno value starting in lower case ("no such file or directory"); a message
// that starts with an abbreviation ("RPC ...") keeps its capitals.
std::string errnoText(int code);

}  // namespace korvane::errors
