/*
 * Changes and compares letter case byte by byte, and scans text for bytes outside a range in words
 * of eight, with a plain loop for the last bytes that do not fill a word.
 */
#include "text/ascii.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace korvane::text {

std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = asciiLower(c);
  return out;
}

std::string asciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = asciiUpper(c);
  return out;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::size_t plainAsciiPrefix(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    // Copying the bytes makes the read valid at any alignment of the text.
    std::memcpy(&word, text.data() + i, 8);
    // The first byte of the text has to be the lowest of the word, since the search below counts
    // from the low end.
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    // The high bit of each byte that is 0x80 or above, below 0x20, or 0x7F. A borrow can only mark
    // bytes after a marked one, so the lowest mark is exact.
    const std::uint64_t del = word ^ (0x7F * kOnes);
    // A byte 0x1F minus 0x20 wraps to 0xFF and sets its high bit; 0x7F becomes 0 in del, and minus
    // 1 wraps likewise.
    const std::uint64_t marks = (word | ((word - 0x20 * kOnes) & ~word) | ((del - kOnes) & ~del)) & kHighs;
    // A lowest mark at bit 23 gives 23 / 8 = 2: two plain bytes come before the marked one.
    if (marks != 0) return i + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
  }
  while (i < text.size() && text[i] >= 0x20 && text[i] < 0x7F) ++i;
  return i;
}

bool isAscii(std::string_view text) {
  std::uint64_t highs = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    // Collects the high bits of all words and tests them once at the end, so there is no early
    // return.
    highs |= word;
  }
  for (; i < text.size(); ++i) highs |= static_cast<unsigned char>(text[i]);
  return (highs & 0x8080808080808080) == 0;
}

}  // namespace korvane::text
