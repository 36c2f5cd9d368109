/*
 * Builds JSON by appending to one string, with beforeValue() placing the commas. first_ keeps a
 * flag for each open container and afterKey_ says that a key is waiting for its value, so whatever
 * starts a key or value calls beforeValue() before it appends. Callers must pair each begin with
 * its end and follow each key with one value.
 */
#include "json/writer.h"

#include "text/escapes.h"
#include "text/utf8.h"

namespace korvane::json {

void appendQuoted(std::string& out, std::string_view text) {
  static const char* const hex = "0123456789abcdef";
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (const std::string_view escape = text::sharedEscape(c); !escape.empty()) {
        out += escape;
      } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 15];
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    char32_t rune = 0;
    const std::size_t n = text::decodeRune(text, i, rune);
    // Only this one byte is replaced; decoding resumes at the next.
    if (n == 1) {  // not valid UTF-8
      out += "\\ufffd";
      ++i;
      continue;
    }
    // U+2028 LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR: E2 80 A8 / E2 80 A9.
    if (n == 3 && c == 0xE2 && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xA8) {
      out += (static_cast<unsigned char>(text[i + 2]) == 0xA8) ? "\\u2028" : "\\u2029";
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  out += '"';
}

void Writer::beforeValue() {
  // The comma, if needed, was written before the key.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) {
      out_ += ',';
    }
    first_.back() = false;
  }
}

void Writer::beginObject() {
  beforeValue();
  out_ += '{';
  first_.push_back(true);
}

void Writer::endObject() {
  out_ += '}';
  // The parent's flag is back on top, already false since this container was begun.
  first_.pop_back();
}

void Writer::beginArray() {
  beforeValue();
  out_ += '[';
  first_.push_back(true);
}

void Writer::endArray() {
  out_ += ']';
  first_.pop_back();
}

void Writer::key(std::string_view name) {
  beforeValue();
  appendQuoted(out_, name);
  out_ += ':';
  afterKey_ = true;
}

void Writer::string(std::string_view text) {
  beforeValue();
  appendQuoted(out_, text);
}

void Writer::number(std::int64_t n) {
  beforeValue();
  out_ += std::to_string(n);
}

void Writer::boolean(bool b) {
  beforeValue();
  out_ += b ? "true" : "false";
}

void Writer::null() {
  beforeValue();
  out_ += "null";
}

}  // namespace korvane::json
