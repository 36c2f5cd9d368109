#pragma once
// UTF-8 decoding that treats every invalid byte on its own.
#include <cstddef>
#include <string_view>

namespace korvane::text {

// The character that stands for a byte that is not part of valid UTF-8.
constexpr char32_t kRuneError = 0xFFFD;

// Decodes the character that starts at text[pos] (pos < text.size()). Returns its length in bytes;
// an invalid or truncated sequence, an overlong form, a surrogate or a code point past U+10FFFF
// yields kRuneError with length 1.
std::size_t decodeRune(std::string_view text, std::size_t pos, char32_t& rune);

// Length of the character at text[pos]: that of its valid sequence, or 1 for a byte that is not
// part of valid UTF-8 (and for ASCII).
inline std::size_t sequenceLength(std::string_view text, std::size_t pos) {
  char32_t rune = 0;
  return decodeRune(text, pos, rune);
}

// How many bytes at the end of text start a character whose sequence is not complete yet (0 to 3):
// the rest of it may follow in the next piece of the same stream.
std::size_t incompleteTail(std::string_view text);

}  // namespace korvane::text
