/*
 * Gives unset and empty variables the same result, an empty string.
 */
#include "environment/environment.h"

namespace korvane::environment {

std::string get(std::string_view name) {
  return lookup(name).value_or(std::string());
}

}  // namespace korvane::environment
