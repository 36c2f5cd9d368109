#include "json/exact.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "text/utf8.h"

namespace korvane::json {
namespace {

// The character as the error texts quote it: '<', '\'', '"', '\n', '\x01', 'é'.
std::string quoteChar(unsigned char c) {
  if (c == '\'') {
    return "'\\''";
  }
  if (c == '"') {
    return "'\"'";
  }
  static const char* const hex = "0123456789abcdef";
  switch (c) {
    case '\a':
      return "'\\a'";
    case '\b':
      return "'\\b'";
    case '\f':
      return "'\\f'";
    case '\n':
      return "'\\n'";
    case '\r':
      return "'\\r'";
    case '\t':
      return "'\\t'";
    case '\v':
      return "'\\v'";
    case '\\':
      return "'\\\\'";
    default:
      break;
  }
  if (c < 0x20 || c == 0x7f) {
    return std::string("'\\x") + hex[c >> 4] + hex[c & 15] + "'";
  }
  if (c < 0x80) {
    return std::string("'") + static_cast<char>(c) + "'";
  }
  if (c < 0xa0) {  // C1 controls print as \u escapes
    return std::string("'\\u00") + hex[c >> 4] + hex[c & 15] + "'";
  }
  // A byte above 0x7f stands for the character of the same number, written in UTF-8.
  std::string s = "'";
  s += static_cast<char>(0xC0 | (c >> 6));
  s += static_cast<char>(0x80 | (c & 0x3F));
  s += "'";
  return s;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

bool isHex(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(unsigned char c) {
  return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// One pass over the text with an explicit stack of open containers, so nesting costs no native
// stack however deep it goes. Every byte read is written to out_ unless it is replaced.
class Scanner {
 public:
  Scanner(std::string_view text, Numbers numbers) : s_(text), numbers_(numbers) {
    out_.text.reserve(text.size() + 16);
  }

  bool faultAtEnd() const { return faultAtEnd_; }

  std::variant<Normalized, std::string> run() {
    skipSpace();
    if (!document()) {
      return err_;
    }
    skipSpace();
    if (i_ < s_.size()) {
      fail("after top-level value");
      return err_;
    }
    return std::move(out_);
  }

 private:
  bool atEnd() const { return i_ >= s_.size(); }
  unsigned char cur() const { return static_cast<unsigned char>(s_[i_]); }
  void take() { out_.text += s_[i_++]; }
  void skipSpace() {
    while (!atEnd() && (cur() == ' ' || cur() == '\t' || cur() == '\n' || cur() == '\r')) {
      take();
    }
  }
  // The fault at the current position. At the end of the text the service's other clients read one
  // blank more: where a blank cannot stand (inside an escape, a literal or a number) they name it.
  bool fail(std::string_view context, bool blankCannotStand = false) {
    if (atEnd()) {
      faultAtEnd_ = true;
      err_ =
          blankCannotStand ? "invalid character ' ' " + std::string(context) : "unexpected end of JSON input";
    } else {
      err_ = "invalid character " + quoteChar(cur()) + " " + std::string(context);
    }
    return false;
  }

  // Opens the container at the current bracket; more than kMaxNesting open containers is an error
  // at that bracket.
  bool open(char closer) {
    if (open_.size() >= kMaxNesting) {
      return fail("exceeded max depth");
    }
    open_.push_back(closer);
    take();
    skipSpace();
    return true;
  }

  // An object key and its colon, leaving the position at the member's value.
  bool key() {
    if (atEnd() || cur() != '"') {
      return fail("looking for beginning of object key string");
    }
    if (!string()) {
      return false;
    }
    skipSpace();
    if (atEnd() || cur() != ':') {
      return fail("after object key");
    }
    take();
    skipSpace();
    return true;
  }

  bool scalar() {
    if (atEnd()) {
      return fail("looking for beginning of value");
    }
    switch (cur()) {
      case '"':
        return string();
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        break;
    }
    if (cur() == '-' || (cur() >= '0' && cur() <= '9')) {
      return number();
    }
    return fail("looking for beginning of value");
  }

  bool document() {
    for (;;) {
      // At the beginning of a value.
      if (!atEnd() && (cur() == '{' || cur() == '[')) {
        const bool object = cur() == '{';
        const char closer = object ? '}' : ']';
        if (!open(closer)) {
          return false;
        }
        if (!atEnd() && cur() == closer) {
          take();
          open_.pop_back();
        } else {
          // An object goes on with its first key, an array with its first element.
          if (object && !key()) {
            return false;
          }
          continue;
        }
      } else if (!scalar()) {
        return false;
      }
      // After a complete value: close containers until one takes a further element.
      for (;;) {
        if (open_.empty()) {
          return true;
        }
        skipSpace();
        const char closer = open_.back();
        if (!atEnd() && cur() == ',') {
          take();
          skipSpace();
          if (closer == '}' && !key()) {
            return false;
          }
          break;
        }
        if (!atEnd() && static_cast<char>(cur()) == closer) {
          take();
          open_.pop_back();
          continue;
        }
        return fail(closer == '}' ? "after object key:value pair" : "after array element");
      }
    }
  }

  // The code unit of a \uXXXX escape starting at position at, or -1 when there is none.
  int escapedUnit(std::size_t at) const {
    if (at + 6 > s_.size() || s_[at] != '\\' || s_[at + 1] != 'u') {
      return -1;
    }
    int unit = 0;
    for (std::size_t k = at + 2; k < at + 6; ++k) {
      if (!isHex(static_cast<unsigned char>(s_[k]))) {
        return -1;
      }
      unit = unit * 16 + hexValue(static_cast<unsigned char>(s_[k]));
    }
    return unit;
  }

  bool string() {
    take();  // opening quote
    for (;;) {
      if (atEnd()) {
        return fail("");
      }
      const unsigned char c = cur();
      if (c == '"') {
        take();
        return true;
      }
      if (c < 0x20) {
        return fail("in string literal");
      }
      if (c >= 0x80) {
        // A valid character is kept; each byte that is not part of one stands for U+FFFD.
        char32_t rune = 0;
        const std::size_t length = text::decodeRune(s_, i_, rune);
        if (rune == text::kRuneError && length == 1) {
          out_.text += kReplacement;
          ++i_;
        } else {
          out_.text.append(s_.substr(i_, length));
          i_ += length;
        }
        continue;
      }
      if (c != '\\') {
        take();
        continue;
      }
      if (i_ + 1 >= s_.size()) {
        ++i_;
        return fail("in string escape code", true);
      }
      switch (static_cast<unsigned char>(s_[i_ + 1])) {
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
        case '\\':
        case '/':
        case '"':
          take();
          take();
          continue;
        case 'u':
          break;
        default:
          ++i_;
          return fail("in string escape code", true);
      }
      const std::size_t start = i_;
      i_ += 2;
      for (int k = 0; k < 4; ++k) {
        if (atEnd() || !isHex(cur())) {
          return fail("in \\u hexadecimal character escape", true);
        }
        ++i_;
      }
      const int unit = escapedUnit(start);
      if (unit < 0xD800 || unit > 0xDFFF) {
        out_.text.append(s_.substr(start, 6));
        continue;
      }
      // A surrogate: with its low partner right after it, the pair stands as written; on its own
      // it is U+FFFD, and what follows is read by itself.
      const int next = escapedUnit(i_);
      if (unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
        out_.text.append(s_.substr(start, 12));
        i_ += 6;
      } else {
        out_.text += kReplacement;
      }
    }
  }

  bool literal(std::string_view word) {
    take();
    for (std::size_t k = 1; k < word.size(); ++k) {
      if (atEnd() || cur() != static_cast<unsigned char>(word[k])) {
        return fail("in literal " + std::string(word) + " (expecting '" + word[k] + "')", true);
      }
      take();
    }
    return true;
  }

  bool digit() const { return !atEnd() && cur() >= '0' && cur() <= '9'; }

  bool number() {
    const std::size_t start = i_;
    bool integer = true;
    if (cur() == '-') {
      ++i_;
      if (!digit()) {
        return fail("in numeric literal", true);
      }
    }
    if (cur() == '0') {
      ++i_;
    } else {
      while (digit()) {
        ++i_;
      }
    }
    if (!atEnd() && cur() == '.') {
      integer = false;
      ++i_;
      if (!digit()) {
        return fail("after decimal point in numeric literal", true);
      }
      while (digit()) {
        ++i_;
      }
    }
    if (!atEnd() && (cur() == 'e' || cur() == 'E')) {
      integer = false;
      ++i_;
      if (!atEnd() && (cur() == '+' || cur() == '-')) {
        ++i_;
      }
      if (!digit()) {
        return fail("in exponent of numeric literal", true);
      }
      while (digit()) {
        ++i_;
      }
    }
    writeNumber(s_.substr(start, i_ - start), integer);
    return true;
  }

  // Integers of up to 18 digits stand as written; the fast parser holds them exactly.
  void writeNumber(std::string_view token, bool integer) {
    const std::size_t digits = token.size() - (token.front() == '-' ? 1 : 0);
    if (integer && digits <= 18) {
      out_.text += token;
      return;
    }
    if (numbers_ == Numbers::AsFloats) {
      const std::string copy(token);
      const double value = std::strtod(copy.c_str(), nullptr);
      if (!std::isinf(value)) {
        // Seventeen significant digits read back as the same float.
        char buffer[40];
        const int written = std::snprintf(buffer, sizeof buffer, "%.17e", value);
        out_.text.append(buffer, static_cast<std::size_t>(written));
        return;
      }
      if (!out_.floatOverflow) {
        out_.floatOverflow = copy;
      }
    }
    out_.numbers.push_back({out_.text.size(), std::string(token)});
    out_.text += "0.5";
  }

  std::string_view s_;
  Numbers numbers_;
  std::string open_;  // the closing bracket of every open container, innermost last
  std::size_t i_ = 0;
  std::string err_;
  bool faultAtEnd_ = false;
  Normalized out_;
};

// Positions in a text known to be valid.
class Walker {
 public:
  explicit Walker(std::string_view text) : s_(text) {}

  std::string_view numberAt(std::span<const std::uint32_t> path) {
    space();
    for (const std::uint32_t index : path) {
      if (i_ >= s_.size() || (s_[i_] != '{' && s_[i_] != '[')) {
        return {};
      }
      const bool object = s_[i_] == '{';
      ++i_;
      for (std::uint32_t k = 0;; ++k) {
        space();
        if (i_ >= s_.size() || s_[i_] == '}' || s_[i_] == ']') {
          return {};
        }
        if (object) {
          skipString();
          space();
          ++i_;  // ':'
          space();
        }
        if (k == index) {
          break;
        }
        skipValue();
        space();
        ++i_;  // ','
      }
    }
    const std::size_t start = i_;
    while (i_ < s_.size() && (std::string_view("+-.eE").find(s_[i_]) != std::string_view::npos ||
                              (s_[i_] >= '0' && s_[i_] <= '9'))) {
      ++i_;
    }
    return s_.substr(start, i_ - start);
  }

 private:
  void space() {
    while (i_ < s_.size() && isSpace(s_[i_])) {
      ++i_;
    }
  }
  void skipString() {
    ++i_;
    while (i_ < s_.size() && s_[i_] != '"') {
      i_ += s_[i_] == '\\' ? 2 : 1;
    }
    ++i_;
  }
  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  void skipValue() {
    std::size_t depth = 0;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '"') {
        skipString();
        if (depth == 0) {
          return;
        }
      } else if (c == '{' || c == '[') {
        ++depth;
        ++i_;
      } else if (c == '}' || c == ']') {
        if (depth == 0) {
          return;
        }
        ++i_;
        if (--depth == 0) {
          return;
        }
      } else if (depth == 0 && (c == ',' || isSpace(c))) {
        return;
      } else {
        ++i_;
      }
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

std::variant<Normalized, std::string> readExactly(std::string_view text, Numbers numbers) {
  return Scanner(text, numbers).run();
}

std::optional<std::string> faultBeforeEnd(std::string_view text) {
  Scanner scanner(text, Numbers::AsWritten);
  auto read = scanner.run();
  auto* fault = std::get_if<std::string>(&read);
  if (fault == nullptr || scanner.faultAtEnd()) return std::nullopt;
  return std::move(*fault);
}

std::string_view numberAt(std::string_view text, std::span<const std::uint32_t> path) {
  return Walker(text).numberAt(path);
}

}  // namespace korvane::json
