/*
 * Reads a variable with getenv and copies the result, keeping unset apart from set but empty.
 */
#include <cstdlib>

#include "environment/environment.h"

namespace korvane::environment {

std::optional<std::string> lookup(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace korvane::environment
