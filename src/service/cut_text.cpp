/*
 * Shortens a text to a byte limit and states how many bytes are missing.
 */
#include "service/cut_text.h"

#include "text/utf8.h"

namespace korvane::service {

std::string cutText(std::string_view text, std::size_t limit, std::size_t dropped) {
  if (text.size() <= limit && dropped == 0) {
    return std::string(text);
  }
  std::size_t keep = text.size() <= limit ? text.size() : limit;
  // A character that the cut would split is left out whole.
  if (keep < text.size()) {
    // Steps back to the character's first byte. For "a" plus a two-byte character and limit 2,
    // start moves from 2 to 1; the character would end at 3, so keep becomes 1 and 2 bytes are
    // reported.
    std::size_t start = keep;
    while (start > 0 && keep - start < 3 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    if (start < keep && start + text::sequenceLength(text, start) > keep) {
      keep = start;
    }
  }
  std::string out(text.substr(0, keep));
  out += " [... ";
  out += std::to_string(text.size() - keep + dropped);
  out += " more bytes not shown]";
  return out;
}

}  // namespace korvane::service
