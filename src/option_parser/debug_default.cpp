#include "option_parser/debug_default.h"

#include <string>

#include "environment/environment.h"
#include "text/bool_text.h"

namespace korvane::option_parser {

bool GetDefaultDebugValue(std::string_view envVarName) {
  const auto value = environment::lookup(envVarName);
  if (!value) return false;
  // A file name or any other text that is not a boolean leaves the option off by default.
  return text::parseBoolText(*value).value_or(false);
}

}  // namespace korvane::option_parser
