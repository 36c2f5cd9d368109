/*
 * Checks a text against the JSON grammar in one forward pass and words the first violation it
 * meets. document() alternates between starting a value and closing finished containers, with
 * scalar() and key() reading the parts in between; they all advance the shared position i_. A
 * helper that returns false has left i_ on the offending byte and the message in err_, so its
 * caller must return at once without moving on. No value is decoded or kept.
 */
#include "json/syntax.h"

#include <vector>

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
    case '\a': return "'\\a'";
    case '\b': return "'\\b'";
    case '\f': return "'\\f'";
    case '\n': return "'\\n'";
    case '\r': return "'\\r'";
    case '\t': return "'\\t'";
    case '\v': return "'\\v'";
    case '\\': return "'\\\\'";
    default: break;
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
  // Here c is at least 0xa0, so two bytes are enough: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 =
  // 0xA9, which is é.
  s += static_cast<char>(0xC0 | (c >> 6));
  s += static_cast<char>(0x80 | (c & 0x3F));
  s += "'";
  return s;
}

class Checker {
 public:
  Checker(std::string_view text, std::size_t maxDepth) : s_(text), maxDepth_(maxDepth) {}

  // One pass over the text with an explicit stack of open containers, so nesting costs no native
  // stack however deep it goes.
  std::optional<std::string> run() {
    skipSpace();
    if (!document()) {
      return err_;
    }
    skipSpace();
    // Only white space may follow the value: "1 2" stops at the 2 and is reported as "invalid
    // character '2' after top-level value".
    if (i_ < s_.size()) {
      fail("after top-level value");
      return err_;
    }
    return std::nullopt;
  }

 private:
  bool atEnd() const { return i_ >= s_.size(); }
  unsigned char cur() const { return static_cast<unsigned char>(s_[i_]); }
  void skipSpace() {
    while (!atEnd() && (cur() == ' ' || cur() == '\t' || cur() == '\n' || cur() == '\r')) {
      ++i_;
    }
  }
  // Quotes the byte at i_, so callers must not step past the offender first. At the end of the
  // text the context is dropped. The result is false in either case, which lets callers return it
  // directly.
  bool fail(std::string_view context) {
    if (atEnd()) {
      err_ = "unexpected end of JSON input";
    } else {
      err_ = "invalid character " + quoteChar(cur()) + " " + std::string(context);
    }
    return false;
  }

  // Opens the container at the current bracket; like the decoders users know, more than maxDepth
  // open containers is an error at that bracket.
  bool open(char closer) {
    // Tested before the push: with maxDepth 2, "[[" is accepted and a third bracket fails. A
    // maxDepth of 0 still lets a bare scalar through.
    if (open_.size() >= maxDepth_) {
      return fail("exceeded max depth");
    }
    open_.push_back(closer);
    ++i_;
    skipSpace();
    return true;
  }

  // An object key and its colon, leaving the position at the member's value.
  bool key() {
    // Also reached after a comma, so {"a":1,} fails here at the closing brace.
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
    ++i_;
    skipSpace();
    return true;
  }

  bool scalar() {
    if (atEnd()) {
      return fail("looking for beginning of value");
    }
    switch (cur()) {
      case '"': return string();
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: break;
    }
    if (cur() == '-' || (cur() >= '0' && cur() <= '9')) {
      return number();
    }
    return fail("looking for beginning of value");
  }

  // Returns true with i_ just behind the outermost value. For [1,2] the bracket is pushed, 1 is
  // read, the comma leads back to the outer loop for 2, and ] empties the stack.
  bool document() {
    for (;;) {
      // At the beginning of a value.
      if (!atEnd() && cur() == '{') {
        if (!open('}')) {
          return false;
        }
        // An empty object is already a complete value and goes on to the closing loop; otherwise
        // the first key is read and the outer loop starts again at its value.
        if (!atEnd() && cur() == '}') {
          ++i_;
          open_.pop_back();
        } else {
          if (!key()) {
            return false;
          }
          continue;
        }
      } else if (!atEnd() && cur() == '[') {
        if (!open(']')) {
          return false;
        }
        // The empty array is recognised only straight after its opening bracket. After a comma a ]
        // reaches scalar() instead, so [1,] is an error.
        if (!atEnd() && cur() == ']') {
          ++i_;
          open_.pop_back();
        } else {
          continue;
        }
      } else if (!scalar()) {
        return false;
      }
      // After a complete value: close containers until one takes a further element.
      for (;;) {
        // Tested before white space is skipped, as a scalar at top level has no container to
        // close.
        if (open_.empty()) {
          return true;
        }
        skipSpace();
        const char closer = open_.back();
        if (!atEnd() && cur() == ',') {
          ++i_;
          skipSpace();
          if (closer == '}' && !key()) {
            return false;
          }
          // Leaves the inner loop only; the outer one then reads the next element or member value.
          break;
        }
        // The closer must match the innermost container: [1} fails with "invalid character '}'
        // after array element".
        if (!atEnd() && static_cast<char>(cur()) == closer) {
          ++i_;
          open_.pop_back();
          continue;
        }
        return fail(closer == '}' ? "after object key:value pair" : "after array element");
      }
    }
  }

  static bool isHex(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }

  bool string() {
    ++i_;  // opening quote
    for (;;) {
      if (atEnd()) {
        return fail("");
      }
      const unsigned char c = cur();
      if (c == '"') {
        ++i_;
        return true;
      }
      // Raw control characters must be escaped inside a string. Bytes from 0x80 up pass as they
      // are, without a check of their UTF-8.
      if (c < 0x20) {
        return fail("in string literal");
      }
      if (c != '\\') {
        ++i_;
        continue;
      }
      ++i_;
      if (atEnd()) {
        return fail("");
      }
      switch (cur()) {
        case 'b': case 'f': case 'n': case 'r': case 't': case '\\': case '/': case '"':
          ++i_;
          continue;
        case 'u':
          ++i_;
          // Exactly four hex digits are consumed; a fifth would be ordinary string content.
          // Surrogates are not matched up.
          for (int k = 0; k < 4; ++k) {
            if (atEnd() || !isHex(cur())) {
              return fail("in \\u hexadecimal character escape");
            }
            ++i_;
          }
          continue;
        default:
          return fail("in string escape code");
      }
    }
  }

  bool literal(std::string_view word) {
    // scalar() chose the word by its first letter, so comparing starts at the second. "nul]" gives
    // "invalid character ']' in literal null (expecting 'l')".
    ++i_;
    for (std::size_t k = 1; k < word.size(); ++k) {
      if (atEnd() || cur() != static_cast<unsigned char>(word[k])) {
        return fail("in literal " + std::string(word) + " (expecting '" + word[k] + "')");
      }
      ++i_;
    }
    return true;
  }

  bool digit() const { return !atEnd() && cur() >= '0' && cur() <= '9'; }

  bool number() {
    if (cur() == '-') {
      ++i_;
      if (!digit()) {
        return fail("in numeric literal");
      }
    }
    // A leading zero ends the integer part. In "01" the number is just 0, and the 1 is rejected by
    // whoever looks at what follows.
    if (cur() == '0') {
      ++i_;
    } else {
      // At least one digit is certain here, from scalar() or from the test after the minus sign.
      while (digit()) {
        ++i_;
      }
    }
    if (!atEnd() && cur() == '.') {
      ++i_;
      if (!digit()) {
        return fail("after decimal point in numeric literal");
      }
      while (digit()) {
        ++i_;
      }
    }
    if (!atEnd() && (cur() == 'e' || cur() == 'E')) {
      ++i_;
      if (!atEnd() && (cur() == '+' || cur() == '-')) {
        ++i_;
      }
      if (!digit()) {
        return fail("in exponent of numeric literal");
      }
      while (digit()) {
        ++i_;
      }
    }
    return true;
  }

  std::string_view s_;
  std::size_t maxDepth_;
  std::string open_;  // the closing bracket of every open container, innermost last
  // Only ever moves forward, one byte at a time.
  std::size_t i_ = 0;
  std::string err_;
};

}  // namespace

std::optional<std::string> syntaxError(std::string_view text, std::size_t maxDepth) {
  return Checker(text, maxDepth).run();
}

}  // namespace korvane::json
