#include <windows.h>

#include "errors/system_error.h"
#include "text/utf16.h"

namespace korvane::errors {

std::string systemErrorText(int code) {
  wchar_t buffer[512];
  // In English whatever the user's language, with no inserts filled: the texts are those of the
  // service's other clients on Windows, and the same on every machine.
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), buffer,
      static_cast<DWORD>(std::size(buffer)), nullptr);
  if (n == 0) return "winapi error #" + std::to_string(static_cast<unsigned long>(static_cast<DWORD>(code)));
  while (n > 0 && (buffer[n - 1] == L'\n' || buffer[n - 1] == L'\r')) --n;
  return text::fromUtf16(std::wstring_view(buffer, n));
}

}  // namespace korvane::errors
