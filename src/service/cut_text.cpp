#include "service/cut_text.h"

namespace korvane::service {

std::string cutText(std::string_view text, std::size_t limit, std::size_t dropped) {
  if (text.size() <= limit && dropped == 0) {
    return std::string(text);
  }
  std::size_t keep = text.size() <= limit ? text.size() : limit;
  // A character that the cut would split is left out whole.
  if (keep < text.size()) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t start = keep;
    while (start > 0 && keep - start < 3 && (byte(start) & 0xC0) == 0x80) {
      --start;
    }
    const unsigned char lead = byte(start);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (start < keep && start + length > keep) {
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
