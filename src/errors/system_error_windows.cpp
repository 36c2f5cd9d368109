#include <windows.h>

#include "errors/system_error.h"
#include "text/utf16.h"

namespace korvane::errors {

std::string systemErrorText(int code) {
  // In English whatever the user's language, with no inserts filled: the texts are those of the
  // service's other clients on Windows, and the same on every machine. A Windows without the English
  // texts gives the one FormatMessage finds for the thread's language, as those clients do; the
  // number only when there is none.
  for (const DWORD language : {DWORD{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)}, DWORD{0}}) {
    wchar_t buffer[512];
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), language, buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
    while (n > 0 && (buffer[n - 1] == L'\n' || buffer[n - 1] == L'\r')) --n;
    if (n > 0) return text::fromUtf16(std::wstring_view(buffer, n));
  }
  return "winapi error #" + std::to_string(static_cast<unsigned long>(static_cast<DWORD>(code)));
}

}  // namespace korvane::errors
