#pragma once
// Which characters a quoted text may show as they are, and UTF-8 decoding that treats every invalid
// byte on its own, as the quoting of option values in messages requires.
#include <cstddef>
#include <string_view>

namespace korvane::options {

// Letters, marks, numbers, punctuation, symbols and the ASCII space (Unicode 13 categories).
bool isPrintable(char32_t rune);

// Decodes the character that starts at text[pos] (pos < text.size()). Returns its length in bytes;
// an invalid or truncated sequence, an overlong form or a surrogate yields U+FFFD with length 1.
std::size_t decodeRune(std::string_view text, std::size_t pos, char32_t& rune);

}  // namespace korvane::options
