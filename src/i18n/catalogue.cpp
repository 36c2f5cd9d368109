// A reader for the fixed shape of catalogue files, kept small so that loading messages pulls in no
// general JSON library.
#include "i18n/catalogue.h"

#include <cstdint>
#include <optional>

namespace korvane::i18n {
namespace {

class CatalogueReader {
 public:
  explicit CatalogueReader(std::string_view json) : in_(json) {}

  // Reads the whole array; returns false with fault() set on the first fault.
  bool read(Catalogue& out) {
    skipBlanks();
    if (!expect('[')) return false;
    skipBlanks();
    if (peek() == ']') {
      ++pos_;
    } else {
      while (true) {
        if (!readEntry(out)) return false;
        skipBlanks();
        if (peek() == ',') {
          ++pos_;
          skipBlanks();
          continue;
        }
        if (!expect(']')) return false;
        break;
      }
    }
    skipBlanks();
    if (pos_ != in_.size()) return fail("unexpected data after the array");
    return true;
  }

  const std::string& fault() const { return fault_; }

 private:
  static constexpr int kMaxDepth = 64;

  char peek() const { return pos_ < in_.size() ? in_[pos_] : '\0'; }

  void skipBlanks() {
    while (pos_ < in_.size() && (in_[pos_] == ' ' || in_[pos_] == '\t' || in_[pos_] == '\n' || in_[pos_] == '\r')) {
      ++pos_;
    }
  }

  bool fail(std::string what) {
    if (fault_.empty()) fault_ = what + " at offset " + std::to_string(pos_);
    return false;
  }

  bool expect(char c) {
    if (pos_ >= in_.size() || in_[pos_] != c) return fail(std::string("expected '") + c + "'");
    ++pos_;
    return true;
  }

  bool readEntry(Catalogue& out) {
    if (peek() != '{') return fail("expected an object");
    ++pos_;
    std::optional<std::string> id;
    std::string translation;
    skipBlanks();
    if (peek() == '}') {
      ++pos_;
    } else {
      while (true) {
        skipBlanks();
        std::string key;
        if (!readString(key)) return false;
        skipBlanks();
        if (!expect(':')) return false;
        skipBlanks();
        if (key == "id" || key == "translation") {
          std::string value;
          if (peek() != '"') return fail("\"" + key + "\" is not a string");
          if (!readString(value)) return false;
          if (key == "id") {
            id = std::move(value);
          } else {
            translation = std::move(value);
          }
        } else if (!skipValue(0)) {
          return false;
        }
        skipBlanks();
        if (peek() == ',') {
          ++pos_;
          continue;
        }
        if (!expect('}')) return false;
        break;
      }
    }
    if (!id) return fail("missing \"id\" key");
    out.insert_or_assign(std::move(*id), std::move(translation));
    return true;
  }

  static void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  bool readHex4(std::uint32_t& value) {
    if (in_.size() - pos_ < 4) return fail("short \\u escape");
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = in_[pos_++];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return fail("bad \\u escape");
      }
    }
    return true;
  }

  // A string at the current position, escapes decoded; a lone surrogate becomes U+FFFD.
  bool readString(std::string& out) {
    if (peek() != '"') return fail("expected a string");
    ++pos_;
    while (true) {
      // Plain runs are copied whole; only quotes, escapes and control bytes stop the run.
      const size_t run = pos_;
      while (pos_ < in_.size() && in_[pos_] != '"' && in_[pos_] != '\\' &&
             static_cast<unsigned char>(in_[pos_]) >= 0x20) {
        ++pos_;
      }
      out.append(in_.substr(run, pos_ - run));
      if (pos_ >= in_.size()) return fail("unterminated string");
      const char c = in_[pos_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return fail("control character in string");
      if (pos_ >= in_.size()) return fail("unterminated string");
      switch (in_[pos_++]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!readHex4(cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00 && in_.substr(pos_, 2) == "\\u") {
            const size_t mark = pos_;
            pos_ += 2;
            std::uint32_t low = 0;
            if (!readHex4(low)) return false;
            if (low >= 0xDC00 && low < 0xE000) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              pos_ = mark;  // not a pair: the second escape is read on its own
              cp = 0xFFFD;
            }
          } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
          }
          appendUtf8(out, cp);
          break;
        }
        default:
          --pos_;
          return fail("bad escape");
      }
    }
  }

  bool skipLiteral(std::string_view word) {
    if (in_.substr(pos_, word.size()) != word) return fail("unexpected character");
    pos_ += word.size();
    return true;
  }

  // Skips a value of a member the catalogue does not use.
  bool skipValue(int depth) {
    if (depth > kMaxDepth) return fail("nesting too deep");
    const char c = peek();
    if (c == '"') {
      std::string ignored;
      return readString(ignored);
    }
    if (c == 't') return skipLiteral("true");
    if (c == 'f') return skipLiteral("false");
    if (c == 'n') return skipLiteral("null");
    if (c == '-' || (c >= '0' && c <= '9')) {
      const size_t start = pos_;
      while (pos_ < in_.size() && std::string_view("+-.eE0123456789").find(in_[pos_]) != std::string_view::npos) {
        ++pos_;
      }
      return pos_ > start || fail("bad number");
    }
    if (c == '[' || c == '{') {
      const char close = c == '[' ? ']' : '}';
      ++pos_;
      skipBlanks();
      if (peek() == close) {
        ++pos_;
        return true;
      }
      while (true) {
        skipBlanks();
        if (close == '}') {
          std::string ignored;
          if (!readString(ignored)) return false;
          skipBlanks();
          if (!expect(':')) return false;
          skipBlanks();
        }
        if (!skipValue(depth + 1)) return false;
        skipBlanks();
        if (peek() == ',') {
          ++pos_;
          continue;
        }
        return expect(close);
      }
    }
    return fail("unexpected character");
  }

  std::string_view in_;
  size_t pos_ = 0;
  std::string fault_;
};

}  // namespace

Result<Catalogue> parseCatalogue(std::string_view fileName, std::string_view json) {
  Result<Catalogue> result;
  CatalogueReader reader(json);
  if (!reader.read(result.value)) {
    result.err = Error("failed to load " + std::string(fileName) + ": " + reader.fault());
  }
  return result;
}

std::string translate(const Catalogue& catalogue, std::string_view id, const TemplateData& data) {
  const auto entry = catalogue.find(id);
  if (entry == catalogue.end()) return std::string(id);
  std::string text = myT(entry->second, data);
  if (text.empty()) return std::string(id);
  return text;
}

}  // namespace korvane::i18n
