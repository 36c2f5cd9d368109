/*
 * Converts text between UTF-8 and UTF-16 one character at a time, splitting characters from
 * U+10000 up into surrogate pairs and joining them again. Malformed input never stops a
 * conversion: the replacement character takes its place and reading goes on.
 */
#include "text/utf16.h"

#include "text/utf8.h"

namespace korvane::text {
namespace {

// Does not check for surrogates; fromUtf16 replaces unpaired ones before calling it.
void appendUtf8(std::string& out, char32_t rune) {
  if (rune < 0x80) {
    out += static_cast<char>(rune);
  } else if (rune < 0x800) {
    out += static_cast<char>(0xC0 | (rune >> 6));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  } else if (rune < 0x10000) {
    out += static_cast<char>(0xE0 | (rune >> 12));
    out += static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (rune >> 18));
    out += static_cast<char>(0x80 | ((rune >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  }
}

bool isHighSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit < 0xDC00;
}
bool isLowSurrogate(char32_t unit) {
  return unit >= 0xDC00 && unit < 0xE000;
}

}  // namespace

std::wstring toUtf16(std::string_view utf8) {
  std::wstring out;
  // Enough for any input, as no character needs more UTF-16 units than it has UTF-8 bytes.
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t rune = 0;
    pos += decodeRune(utf8, pos, rune);
    if (rune < 0x10000) {
      out += static_cast<wchar_t>(rune);
    } else {
      // U+1F600 leaves 0xF600: the upper bits 0x3D give 0xD83D, the lower ten bits 0x200 give
      // 0xDE00.
      rune -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (rune >> 10));
      out += static_cast<wchar_t>(0xDC00 + (rune & 0x3FF));
    }
  }
  return out;
}

std::string fromUtf16(std::wstring_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    // wchar_t may be wider than 16 bits, so only the low 16 count.
    const auto unit = static_cast<char32_t>(utf16[i]) & 0xFFFF;
    if (isHighSurrogate(unit) && i + 1 < utf16.size() &&
        isLowSurrogate(static_cast<char32_t>(utf16[i + 1]) & 0xFFFF)) {
      // Advancing i here consumes the low half, which would otherwise be read again as an unpaired
      // surrogate.
      const auto low = static_cast<char32_t>(utf16[++i]) & 0xFFFF;
      appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      appendUtf8(out, kRuneError);
    } else {
      appendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace korvane::text
