#include "option_parser/debug_default.h"

#include <cstdlib>
#include <string>

#include "text/bool_text.h"

namespace korvane::option_parser {

bool GetDefaultDebugValue(std::string_view envVarName) {
  const char* value = std::getenv(std::string(envVarName).c_str());
  if (value == nullptr) return false;
  // A file name or any other text that is not a boolean leaves the option off by default.
  return text::parseBoolText(value).value_or(false);
}

}  // namespace korvane::option_parser
