// Service text made harmless for the terminal.
#include <cstdio>

#include "ui/terminal.h"
#include "base/utf8.h"

namespace korvane::ui {

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto escape = [&out](const char* format, unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, format, value);
    out += buffer;
  };
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const size_t length = utf8::sequenceLength(text, i);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
      escape("\\x%02x", byte);
    } else if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080 to U+009F, the C1 controls (CSI, OSC and the rest) in their UTF-8 form.
      escape("\\u%04x", static_cast<unsigned char>(text[i + 1]));
    } else if (length == 1 && byte >= 0x80 && byte <= 0x9F) {
      // A stray C1 byte, which a terminal that is not in UTF-8 mode would obey.
      escape("\\x%02x", byte);
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

}  // namespace korvane::ui
