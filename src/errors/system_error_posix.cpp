/*
 * On POSIX an error code is an errno value, so errnoText answers.
 */
#include "errors/errno_text.h"
#include "errors/system_error.h"

namespace korvane::errors {

std::string systemErrorText(int code) {
  return errnoText(code);
}

}  // namespace korvane::errors
