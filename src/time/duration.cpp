// Duration texts: parsing and printing with the forms and error messages of the host CLI's toolchain.
#include "time/duration.h"

#include <array>
#include <cstdint>

namespace korvane::time {
namespace {

constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;  // magnitude of the most negative duration

constexpr std::uint64_t kNanosecond = 1;
constexpr std::uint64_t kMicrosecond = 1000 * kNanosecond;
constexpr std::uint64_t kMillisecond = 1000 * kMicrosecond;
constexpr std::uint64_t kSecond = 1000 * kMillisecond;
constexpr std::uint64_t kMinute = 60 * kSecond;
constexpr std::uint64_t kHour = 60 * kMinute;

// Quotes a text for a duration error: printable ASCII as is (with " and \ escaped), every byte of
// anything else as \xNN.
std::string quoteForError(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80 || c < ' ') {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out += ch;
    }
  }
  out += '"';
  return out;
}

Error invalid(std::string_view orig) {
  return Error("time: invalid duration " + quoteForError(orig));
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Consumes leading digits; false on overflow past 2^63.
bool leadingInt(std::string_view& s, std::uint64_t& x) {
  x = 0;
  std::size_t i = 0;
  for (; i < s.size() && isDigit(s[i]); ++i) {
    if (x > kLimit / 10) return false;
    x = x * 10 + static_cast<std::uint64_t>(s[i] - '0');
    if (x > kLimit) return false;
  }
  s.remove_prefix(i);
  return true;
}

// Consumes the digits of a fraction; past the precision of 63 bits further digits are ignored.
void leadingFraction(std::string_view& s, std::uint64_t& x, double& scale) {
  x = 0;
  scale = 1;
  bool overflow = false;
  std::size_t i = 0;
  for (; i < s.size() && isDigit(s[i]); ++i) {
    if (overflow) continue;
    if (x > (kLimit - 1) / 10) {
      overflow = true;
      continue;
    }
    const std::uint64_t y = x * 10 + static_cast<std::uint64_t>(s[i] - '0');
    if (y > kLimit) {
      overflow = true;
      continue;
    }
    x = y;
    scale *= 10;
  }
  s.remove_prefix(i);
}

bool lookupUnit(std::string_view u, std::uint64_t& unit) {
  struct Entry {
    std::string_view name;
    std::uint64_t value;
  };
  static constexpr std::array<Entry, 8> kUnits{{{"ns", kNanosecond},
                                                {"us", kMicrosecond},
                                                {"\xC2\xB5s", kMicrosecond},  // micro sign
                                                {"\xCE\xBCs", kMicrosecond},  // Greek small mu
                                                {"ms", kMillisecond},
                                                {"s", kSecond},
                                                {"m", kMinute},
                                                {"h", kHour}}};
  for (const auto& e : kUnits) {
    if (e.name == u) {
      unit = e.value;
      return true;
    }
  }
  return false;
}

// Writes v's last prec digits as a fraction without trailing zeros (and without the point when
// they are all zero) in front of buf[w]; returns the remaining integer part.
std::uint64_t fmtFrac(char* buf, int& w, std::uint64_t v, int prec) {
  bool print = false;
  for (int i = 0; i < prec; ++i) {
    const auto digit = static_cast<char>(v % 10);
    print = print || digit != 0;
    if (print) buf[--w] = static_cast<char>('0' + digit);
    v /= 10;
  }
  if (print) buf[--w] = '.';
  return v;
}

void fmtInt(char* buf, int& w, std::uint64_t v) {
  if (v == 0) {
    buf[--w] = '0';
    return;
  }
  while (v > 0) {
    buf[--w] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
}

}  // namespace

Result<Duration> parseDuration(std::string_view text) {
  const std::string_view orig = text;
  std::string_view s = text;
  std::uint64_t d = 0;
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s == "0") return {Duration{0}, std::nullopt};
  if (s.empty()) return {Duration{0}, invalid(orig)};
  while (!s.empty()) {
    if (!(s[0] == '.' || isDigit(s[0]))) return {Duration{0}, invalid(orig)};
    std::uint64_t v = 0;
    std::uint64_t f = 0;
    double scale = 1;
    const std::size_t before = s.size();
    if (!leadingInt(s, v)) return {Duration{0}, invalid(orig)};
    const bool pre = before != s.size();
    bool post = false;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      const std::size_t fracStart = s.size();
      leadingFraction(s, f, scale);
      post = fracStart != s.size();
    }
    if (!pre && !post) return {Duration{0}, invalid(orig)};  // no digits, as in ".s"

    std::size_t i = 0;
    while (i < s.size() && !(s[i] == '.' || isDigit(s[i]))) ++i;
    if (i == 0) return {Duration{0}, Error("time: missing unit in duration " + quoteForError(orig))};
    const std::string_view u = s.substr(0, i);
    s.remove_prefix(i);
    std::uint64_t unit = 0;
    if (!lookupUnit(u, unit)) {
      return {Duration{0},
              Error("time: unknown unit " + quoteForError(u) + " in duration " + quoteForError(orig))};
    }
    if (v > kLimit / unit) return {Duration{0}, invalid(orig)};
    v *= unit;
    if (f > 0) {
      // A double keeps fractions of an hour exact to the nanosecond (at most 3.6e12 is added).
      v += static_cast<std::uint64_t>(static_cast<double>(f) * (static_cast<double>(unit) / scale));
      if (v > kLimit) return {Duration{0}, invalid(orig)};
    }
    // Both terms are at most 2^63, so check before adding: their sum could wrap to a small number.
    if (v > kLimit - d) return {Duration{0}, invalid(orig)};
    d += v;
  }
  if (neg) return {Duration{static_cast<std::int64_t>(0 - d)}, std::nullopt};
  if (d > kLimit - 1) return {Duration{0}, invalid(orig)};
  return {Duration{static_cast<std::int64_t>(d)}, std::nullopt};
}

std::string durationText(Duration duration) {
  // The longest text is "-2562047h47m16.854775808s".
  char buf[32];
  int w = static_cast<int>(sizeof buf);
  const std::int64_t count = duration.count();
  const bool neg = count < 0;
  std::uint64_t u = static_cast<std::uint64_t>(count);
  if (neg) u = 0 - u;
  if (u == 0) return "0";

  if (u < kSecond) {
    // Below a second the unit shrinks: 1.2ms, 3µs, 15ns.
    int prec = 0;
    buf[--w] = 's';
    if (u < kMicrosecond) {
      buf[--w] = 'n';
    } else if (u < kMillisecond) {
      prec = 3;
      buf[--w] = '\xB5';  // the micro sign, two bytes in UTF-8
      buf[--w] = '\xC2';
    } else {
      prec = 6;
      buf[--w] = 'm';
    }
    u = fmtFrac(buf, w, u, prec);
    fmtInt(buf, w, u);
  } else {
    buf[--w] = 's';
    u = fmtFrac(buf, w, u, 9);
    fmtInt(buf, w, u % 60);
    u /= 60;
    if (u > 0) {
      buf[--w] = 'm';
      fmtInt(buf, w, u % 60);
      u /= 60;
      // Hours are the largest unit: days differ in length.
      if (u > 0) {
        buf[--w] = 'h';
        fmtInt(buf, w, u);
      }
    }
  }
  if (neg) buf[--w] = '-';
  return std::string(buf + w, sizeof buf - static_cast<std::size_t>(w));
}

}  // namespace korvane::time
