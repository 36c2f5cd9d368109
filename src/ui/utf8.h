#pragma once
// UTF-8 sequences as the terminal kit counts and checks them.
#include <cstddef>
#include <string_view>

namespace korvane::ui {

// Length of the well-formed UTF-8 sequence at the start of text, or 1 for a byte that does not
// start one (such a byte counts as one character on its own).
inline size_t utf8SequenceAt(std::string_view text) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto cont = [&](size_t i) { return i < text.size() && (b(i) & 0xC0) == 0x80; };
  const unsigned char lead = b(0);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return cont(1) ? 2 : 1;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!cont(1) || !cont(2)) return 1;
    if (lead == 0xE0 && b(1) < 0xA0) return 1;   // overlong
    if (lead == 0xED && b(1) >= 0xA0) return 1;  // surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 1;
    if (lead == 0xF0 && b(1) < 0x90) return 1;   // overlong
    if (lead == 0xF4 && b(1) >= 0x90) return 1;  // beyond U+10FFFF
    return 4;
  }
  return 1;
}

}  // namespace korvane::ui
