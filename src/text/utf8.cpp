// UTF-8 decoding with every invalid byte taken on its own: the one decoder behind quoting (option
// defaults, address errors), visible escapes, JSON reading and writing, and terminal widths.
#include "text/utf8.h"

#include <string>

namespace korvane::text {

std::size_t decodeRune(std::string_view text, std::size_t pos, char32_t& rune) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const std::size_t left = text.size() - pos;
  const unsigned char c0 = byte(0);
  rune = kRuneError;
  if (c0 < 0x80) {
    rune = c0;
    return 1;
  }
  std::size_t need = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;  // allowed range of the second byte
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    need = 2;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    need = 3;
    if (c0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (c0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    need = 4;
    if (c0 == 0xF0) lo = 0x90;  // no overlong forms
    if (c0 == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return 1;
  }
  if (left < need) return 1;
  if (byte(1) < lo || byte(1) > hi) return 1;
  for (std::size_t i = 2; i < need; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 1;
  }
  char32_t r = c0 & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < need; ++i) r = (r << 6) | (byte(i) & 0x3F);
  rune = r;
  return need;
}

std::size_t incompleteTail(std::string_view text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: the lead is further back
    const std::size_t length = byte >= 0xF0 && byte <= 0xF4 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 1;
    if (byte > 0xF4 || length <= back) return 0;
    // Only the start of a sequence that can still become valid waits for the rest.
    std::string tail(text.substr(text.size() - back));
    tail.append(length - back, '\x80');
    if (byte == 0xE0) tail[1] = back >= 2 ? tail[1] : '\xA0';
    if (byte == 0xF0) tail[1] = back >= 2 ? tail[1] : '\x90';
    char32_t rune = 0;
    return decodeRune(tail, 0, rune) == length ? back : 0;
  }
  return 0;
}

}  // namespace korvane::text
