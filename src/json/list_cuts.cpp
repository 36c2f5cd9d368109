#include "json/list_cuts.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>
#include <cstring>
#include <utility>

namespace korvane::json {
namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// True when the quote at position at is escaped: an odd run of backslashes stands before it.
bool escaped(const char* p, std::size_t at) {
  std::size_t backslashes = 0;
  while (backslashes < at && p[at - 1 - backslashes] == '\\') ++backslashes;
  return backslashes % 2 == 1;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// True when token is a whole JSON number or one of the literals true, false and null.
bool completeScalar(std::string_view token) {
  if (token == "true" || token == "false" || token == "null") return true;
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < token.size() && isDigit(token[i])) ++i;
    return i > start;
  };
  if (i < token.size() && token[i] == '-') ++i;
  if (i < token.size() && token[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < token.size() && token[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == token.size();
}

bool isScalarByte(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+' || c == '-';
}

// True when the text up to end is a colon, white space maybe, then a whole number or literal. Out of
// line: the values of list members are objects, and this is seldom asked.
[[gnu::noinline]] bool endsInScalarValue(std::string_view text, std::size_t end) {
  std::size_t start = end;
  while (start > 0 && isScalarByte(text[start - 1])) --start;
  std::size_t before = start;
  while (before > 0 && isSpace(text[before - 1])) --before;
  return start < end && before > 0 && text[before - 1] == ':' &&
         completeScalar(text.substr(start, end - start));
}

}  // namespace

bool ListCuts::structural(std::string_view text, std::size_t at) {
  switch (text[at]) {
    case '"':
      // Only inside strings can a backslash stand in valid text; elsewhere the parser refuses it,
      // and a quote after an odd run of them is passed over here as in a string.
      inString_ = !escaped(text.data(), at);
      return false;
    case '{':
    case '[':
      ++depth_;
      return false;
    case '}':
    case ']':
      if (depth_ > 0 && --depth_ == 0) rootClosed_ = true;
      return false;
    case ':':
      if (depth_ == 1) afterColon_ = true;
      return false;
    case ',': {
      if (depth_ != 1 || rootClosed_) return false;
      const bool afterMember = std::exchange(afterColon_, false);
      if (!afterMember) return false;
      // The colon came after the last cut, so the member's value lies within text.
      std::size_t end = at;
      while (end > 0 && isSpace(text[end - 1])) --end;
      const char last = end > 0 ? text[end - 1] : '\0';
      // A number or a literal only when it is whole and is all the value there is after the colon.
      return last == '"' || last == '}' || last == ']' || endsInScalarValue(text, end);
    }
    default:
      return false;
  }
}

std::size_t ListCuts::stringEnd(std::string_view text, std::size_t from) {
  const char* p = text.data();
  const std::size_t n = text.size();
  for (std::size_t i = from; i < n;) {
    const void* quote = std::memchr(p + i, '"', n - i);
    if (quote == nullptr) return n;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(quote) - p);
    if (!escaped(p, at)) {
      inString_ = false;
      return at + 1;
    }
    i = at + 1;
  }
  return n;
}

template <ListCuts::Method method>
std::size_t ListCuts::scan(std::string_view text, std::size_t from) {
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t cut = 0;
  std::size_t i = from;
  while (root_ == Root::Unknown && i < n) {
    if (!isSpace(p[i])) {
      root_ = p[i] == '{' ? Root::Object : Root::Other;
    } else {
      ++i;
    }
  }
  if (root_ == Root::Other) {
    return 0;  // read whole: no place to cut
  }
#if defined(__SSE2__)
  if constexpr (method == Method::Blocks) {
    // Sixty-four bytes at a time, as bit masks: which quotes are escaped, which bytes lie inside
    // strings, and so which commas, colons and brackets ('{' and '}' are '[' and ']' with bit 5
    // set) are outside them. Only those are looked at one by one, and only in a block where the
    // nesting can come back to the root's members; elsewhere the brackets are counted.
    bool carry = i > 0 && escaped(p, i);  // position i follows an odd run of backslashes
    for (; i + 64 <= n; i += 64) {
      std::uint64_t quotes = 0;
      std::uint64_t backslashes = 0;
      std::uint64_t opens = 0;
      std::uint64_t closes = 0;
      std::uint64_t separators = 0;
      for (int k = 0; k < 4; ++k) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * k));
        const __m128i folded = _mm_or_si128(block, _mm_set1_epi8(0x20));
        const auto bits = [](__m128i m) {
          return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m)));
        };
        quotes |= bits(_mm_cmpeq_epi8(block, _mm_set1_epi8('"'))) << (16 * k);
        backslashes |= bits(_mm_cmpeq_epi8(block, _mm_set1_epi8('\\'))) << (16 * k);
        opens |= bits(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{'))) << (16 * k);
        closes |= bits(_mm_cmpeq_epi8(folded, _mm_set1_epi8('}'))) << (16 * k);
        separators |= bits(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(',')),
                                        _mm_cmpeq_epi8(block, _mm_set1_epi8(':'))))
                      << (16 * k);
      }
      std::uint64_t escapedBits = carry ? 1 : 0;
      carry = false;
      for (std::uint64_t b = backslashes; b != 0; b &= b - 1) {
        const int at = __builtin_ctzll(b);
        if ((escapedBits >> at) & 1) continue;  // escaped itself
        if (at == 63) {
          carry = true;
        } else {
          escapedBits |= std::uint64_t{1} << (at + 1);
        }
      }
      // Bit k of inside: the byte at k is inside a string (an opening quote is, a closing one not).
      std::uint64_t inside = quotes & ~escapedBits;
      inside ^= inside << 1;
      inside ^= inside << 2;
      inside ^= inside << 4;
      inside ^= inside << 8;
      inside ^= inside << 16;
      inside ^= inside << 32;
      if (inString_) inside = ~inside;
      inString_ = (inside >> 63) != 0;
      opens &= ~inside;
      closes &= ~inside;
      const auto closed = static_cast<std::size_t>(__builtin_popcountll(closes));
      if (depth_ >= closed + 2) {
        // Inside a member's value all through the block: commas and colons there mean nothing here.
        depth_ += static_cast<std::size_t>(__builtin_popcountll(opens)) - closed;
        continue;
      }
      for (std::uint64_t m = (opens | closes | separators) & ~inside; m != 0; m &= m - 1) {
        const std::size_t at = i + static_cast<std::size_t>(__builtin_ctzll(m));
        if (structural(text, at)) cut = at;
        if (rootClosed_) return cut;
      }
    }
  }
#endif
  while (i < n && !rootClosed_) {
    if (inString_) {
      i = stringEnd(text, i);
      continue;
    }
    if (structural(text, i)) cut = i;
    ++i;
  }
  return cut;
}

template std::size_t ListCuts::scan<ListCuts::Method::Bytes>(std::string_view, std::size_t);
template std::size_t ListCuts::scan<ListCuts::Method::Blocks>(std::string_view, std::size_t);

}  // namespace korvane::json
