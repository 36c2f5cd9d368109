#pragma once
// UTF-8 inside, UTF-16 at a Windows boundary (arguments, paths, the console). The code is the same
// on every platform; wchar_t holds one UTF-16 code unit per element wherever it is used.
#include <string>
#include <string_view>

namespace korvane::text {

// Each character of the UTF-8 text as one or two UTF-16 code units; a byte that is not part of valid
// UTF-8 becomes U+FFFD.
std::wstring toUtf16(std::string_view utf8);

// The UTF-16 text as UTF-8; a surrogate without its partner becomes U+FFFD.
std::string fromUtf16(std::wstring_view utf16);

}  // namespace korvane::text
