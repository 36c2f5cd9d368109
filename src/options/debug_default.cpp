#include "options/debug_default.h"

#include <cstdlib>
#include <string>

namespace korvane::options {

bool GetDefaultDebugValue(std::string_view envVarName) {
  const char* value = std::getenv(std::string(envVarName).c_str());
  if (value == nullptr) return false;
  const std::string_view text = value;
  // A file name or any other text that is not a boolean leaves the option off by default.
  return text == "1" || text == "t" || text == "T" || text == "TRUE" || text == "true" || text == "True";
}

}  // namespace korvane::options
