#include "text/visible.h"

#include "text/ascii.h"
#include "text/utf8.h"

namespace korvane::text {
namespace {

// True when every byte is printable ASCII or a tab: the text is shown as it is.
bool plain(std::string_view text) {
  for (const char c : text.substr(plainAsciiPrefix(text))) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte >= 0x7F) return false;
  }
  return true;
}

void appendVisible(std::string& out, std::string_view text, bool keepLineBreaks) {
  if (plain(text)) {
    out += text;
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out.reserve(out.size() + text.size());
  const auto escape = [&out](std::string_view prefix, unsigned value, int digits) {
    out += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = sequenceLength(text, i);
    const bool lineBreak =
        keepLineBreaks && (byte == '\n' || (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n'));
    if (lineBreak) {
      out += text[i];
    } else if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
      escape("\\x", byte, 2);
    } else if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080 to U+009F, the C1 controls (CSI, OSC and the rest) in their UTF-8 form.
      escape("\\u", static_cast<unsigned char>(text[i + 1]), 4);
    } else if (length == 1 && byte >= 0x80 && byte <= 0x9F) {
      // A stray C1 byte, which a terminal that is not in UTF-8 mode would obey.
      escape("\\x", byte, 2);
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
}

}  // namespace

std::string visibleText(std::string_view text) {
  std::string out;
  appendVisible(out, text, false);
  return out;
}

void appendVisibleText(std::string& out, std::string_view text) {
  appendVisible(out, text, false);
}

std::string visibleLines(std::string_view text) {
  std::string out;
  appendVisible(out, text, true);
  return out;
}

}  // namespace korvane::text
