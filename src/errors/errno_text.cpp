/*
 * Takes the message from the generic error category and lowers its first letter.
 */
#include "errors/errno_text.h"

#include <system_error>

namespace korvane::errors {

std::string errnoText(int code) {
  std::string text = std::error_code(code, std::generic_category()).message();
  // The second letter decides: "No such" is lowered, "RPC" is not.
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' &&
      !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z')) {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

}  // namespace korvane::errors
