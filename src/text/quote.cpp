// Texts in double quotes with escapes, as messages about user input show them.
#include "text/quote.h"

#include "text/escapes.h"
#include "text/shown_in_quotes.h"
#include "text/utf8.h"

namespace korvane::text {

std::string quote(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  const auto hexDigits = [&](char32_t r, int digits) {
    // Starts at the highest digit, so leading zeros are kept: four digits of 0x200B use shifts 12,
    // 8, 4 and 0 and give "200b".
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(r >> shift) & 0xF];
  };
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t r = 0;
    const std::size_t width = decodeRune(text, pos, r);
    // The width tells a bad byte from a real U+FFFD in the text, which decodes with width 3 and
    // goes on to the branches below.
    if (width == 1 && r == kRuneError) {  // a byte that is not part of valid UTF-8
      out += "\\x";
      hexDigits(static_cast<unsigned char>(text[pos]), 2);
    } else if (const std::string_view escape = sharedEscape(r); !escape.empty()) {
      // Has to come before shownInQuotes, which accepts punctuation and would let a bare quote or
      // backslash through.
      out += escape;
    } else if (shownInQuotes(r)) {
      out.append(text.substr(pos, width));
    } else {
      switch (r) {
        case '\a':
          out += "\\a";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\v':
          out += "\\v";
          break;
        default:
          if (r < ' ' || r == 0x7F) {
            out += "\\x";
            hexDigits(r, 2);
          } else if (r < 0x10000) {
            out += "\\u";
            hexDigits(r, 4);
          } else {
            out += "\\U";
            hexDigits(r, 8);
          }
      }
    }
    pos += width;
  }
  out += '"';
  return out;
}

}  // namespace korvane::text
