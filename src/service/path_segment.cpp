/*
 * Walks the text byte by byte, copying the characters a path segment may hold and escaping the
 * others.
 */
#include "service/path_segment.h"

namespace korvane::service {

std::string pathSegment(std::string_view text) {
  static const char* const hex = "0123456789ABCDEF";
  const bool dotsOnly = text == "." || text == "..";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Unsigned, so a byte from 0x80 up still shifts to an index below 16: 0xC3 gives %C3.
    const auto c = static_cast<unsigned char>(ch);
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string_view("-_.~:@&=+$").find(ch) != std::string_view::npos;
    if (keep && !(dotsOnly && c == '.')) {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace korvane::service
