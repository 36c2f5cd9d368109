#include "json/fold.h"

#include <cstddef>
#include <cstdint>

namespace korvane::json {
namespace {

// Reads one character at position i and returns it folded: ASCII letters to lower case, the two
// special signs to their ASCII letter. Any other byte sequence is returned byte by byte, so
// non-ASCII text (valid or not) compares exactly.
std::uint32_t nextFolded(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return (b0 >= 'A' && b0 <= 'Z') ? b0 + ('a' - 'A') : b0;
  }
  // U+212A KELVIN SIGN: E2 84 AA; U+017F LATIN SMALL LETTER LONG S: C5 BF.
  if (b0 == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x84 &&
      static_cast<unsigned char>(s[i + 2]) == 0xAA) {
    i += 3;
    return 'k';
  }
  if (b0 == 0xC5 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF) {
    i += 2;
    return 's';
  }
  ++i;
  return 0x100u + b0;  // outside the ASCII range so it never equals a folded letter
}

}  // namespace

bool equalFold(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (nextFolded(a, i) != nextFolded(b, j)) {
      return false;
    }
  }
  return i == a.size() && j == b.size();
}

}  // namespace korvane::json
