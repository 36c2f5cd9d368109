/*
 * Looks a variable up through the wide-character API, enlarging the buffer until the value fits.
 */
#include <windows.h>

#include "environment/environment.h"
#include "text/utf16.h"

namespace korvane::environment {

std::optional<std::string> lookup(std::string_view name) {
  const std::wstring wideName = text::toUtf16(name);
  std::wstring value(256, L'\0');
  for (;;) {
    // Cleared first because a 0 result also stands for an empty value, and only the error code
    // tells that from an unset variable.
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      return text::fromUtf16(value);
    }
    value.resize(n);  // n counts the terminating null when the buffer was too small
  }
}

}  // namespace korvane::environment
