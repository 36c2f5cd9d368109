#include "json/reader.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace korvane::json {
namespace {

using simdjson::dom::element_type;

template <class Int>
bool fits(std::int64_t n) {
  return n >= std::numeric_limits<Int>::min() && n <= std::numeric_limits<Int>::max();
}

// The integer named by the shortest decimal form of x, an integral float with 2^53 <= |x| < 1e21: of
// the numbers with the fewest significant digits that read back as x, the nearest to x (two are never
// equally near). Worked out in exact integers from x's binary form. False when it is beyond 64 bits.
bool shortestIntegral(double x, std::int64_t& out) {
  __extension__ typedef unsigned __int128 Wide;
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int exponent = static_cast<int>((bits >> 52) & 0x7ff) - 1075;  // x = mantissa * 2^exponent
  const Wide value = Wide{mantissa} << exponent;
  // The numbers that read back as x lie within half the gap to each neighbour, in doubled units; on
  // the bounds themselves only when the mantissa is even (ties round to even).
  const Wide gapAbove = Wide{1} << exponent;
  const Wide gapBelow = mantissa == (std::uint64_t{1} << 52) ? gapAbove / 2 : gapAbove;
  const Wide low = 2 * value - gapBelow;
  const Wide high = 2 * value + gapAbove;
  const bool boundsInclusive = mantissa % 2 == 0;
  const auto readsBack = [&](Wide d) {
    return (2 * d > low && 2 * d < high) || (boundsInclusive && (2 * d == low || 2 * d == high));
  };
  Wide powers[22] = {1};
  for (int k = 1; k < 22; ++k) powers[k] = powers[k - 1] * 10;
  int length = 1;
  while (length < 22 && value >= powers[length]) ++length;
  Wide shortest = value;  // itself when no shorter form reads back
  for (int digits = 1; digits < length; ++digits) {
    const Wide unit = powers[length - digits];
    const Wide below = value / unit * unit;
    const Wide above = below + unit;
    const bool belowOk = readsBack(below);
    const bool aboveOk = readsBack(above);
    if (belowOk || aboveOk) {
      shortest = belowOk && (!aboveOk || value - below < above - value) ? below : above;
      break;
    }
  }
  const bool negative = x < 0;
  const Wide limit = Wide{std::numeric_limits<std::int64_t>::max()} + (negative ? 1 : 0);
  if (shortest > limit) return false;
  out = negative ? static_cast<std::int64_t>(-static_cast<std::int64_t>(shortest - 1) - 1)
                 : static_cast<std::int64_t>(shortest);
  return true;
}

// A number held as a float and written out again the way its clients write floats (the shortest
// digits that read back the same, zeros after them, exponent form from 1e21 on) before it is read
// as an integer.
template <class Int>
bool fromFloat(double x, Int& out) {
  if (!std::isfinite(x) || x != std::trunc(x) || std::fabs(x) >= 1e21) {
    return false;
  }
  std::int64_t n = 0;
  if (std::fabs(x) < 9007199254740992.0) {  // 2^53: every integer below is written exactly
    n = static_cast<std::int64_t>(x);
  } else if (!shortestIntegral(x, n)) {
    return false;
  }
  if (!fits<Int>(n)) {
    return false;
  }
  out = static_cast<Int>(n);
  return true;
}

}  // namespace

std::string_view Reader::kindName(element_type type) {
  switch (type) {
    case element_type::ARRAY:
      return "array";
    case element_type::OBJECT:
      return "object";
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE:
      return "number";
    case element_type::STRING:
      return "string";
    case element_type::BOOL:
      return "bool";
    case element_type::NULL_VALUE:
      return "null";
  }
  return "value";
}

void Reader::typeError(std::string_view kind, std::string_view typeName) {
  if (err_) {
    return;
  }
  std::string text = "json: cannot unmarshal ";
  text += kind;
  if (field_ == nullptr) {
    text += " into Go value of type ";
  } else {
    text += " into Go struct field ";
    text += structName_;
    std::vector<std::string_view> names;
    for (const Field* f = field_; f != nullptr; f = f->outer) names.push_back(f->name);
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
      text += '.';
      text += *name;
    }
    text += " of type ";
  }
  text += typeName;
  err_ = Error(std::move(text));
}

void Reader::string(Value value, std::string& out) {
  const element_type type = value.type();
  if (type == element_type::STRING) {
    out.assign(value.get_string().value_unsafe());
  } else if (type != element_type::NULL_VALUE) {
    typeError(kindName(type), "string");
  }
}

void Reader::boolean(Value value, bool& out) {
  const element_type type = value.type();
  if (type == element_type::BOOL) {
    out = value.get_bool().value_unsafe();
  } else if (type != element_type::NULL_VALUE) {
    typeError(kindName(type), "bool");
  }
}

// Integers of either width. As written: a number that does not fit, or has a fraction or an
// exponent, is a type error quoting the number. Held as floats first: integral floats that fit
// are taken, others are type errors.
template <class Int>
void Reader::integer(Value value, Int& out, std::string_view typeName) {
  const element_type type = value.type();
  const bool asFloats = document_.numbers() == Numbers::AsFloats;
  switch (type) {
    case element_type::NULL_VALUE:
      return;
    case element_type::INT64: {
      const std::int64_t n = value.get_int64().value_unsafe();
      if (asFloats && (n >= (std::int64_t{1} << 53) || n <= -(std::int64_t{1} << 53))) {
        if (!fromFloat(static_cast<double>(n), out)) {
          typeError("number", typeName);
        }
      } else if (fits<Int>(n)) {
        out = static_cast<Int>(n);
      } else {
        typeError("number " + std::to_string(n), typeName);
      }
      return;
    }
    case element_type::UINT64: {
      const std::uint64_t n = value.get_uint64().value_unsafe();
      if (!asFloats) {
        typeError("number " + std::to_string(n), typeName);
      } else if (!fromFloat(static_cast<double>(n), out)) {
        typeError("number", typeName);
      }
      return;
    }
    case element_type::DOUBLE:
      if (!asFloats) {
        const std::string literal = document_.numberAt(path_);
        std::int64_t n = 0;
        const auto [end, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), n);
        if (ec == std::errc{} && end == literal.data() + literal.size() && fits<Int>(n)) {
          out = static_cast<Int>(n);
        } else {
          typeError("number " + literal, typeName);
        }
      } else if (!fromFloat(value.get_double().value_unsafe(), out)) {
        typeError("number", typeName);
      }
      return;
    default:
      typeError(kindName(type), typeName);
  }
}

void Reader::int64(Value value, std::int64_t& out, std::string_view typeName) {
  integer(value, out, typeName);
}

void Reader::int32(Value value, std::int32_t& out, std::string_view typeName) {
  integer(value, out, typeName);
}

void Reader::stringList(Value value, std::vector<std::string>& out) {
  list(value, out, "[]string", [](Reader& r, Value v, std::string& s) { r.string(v, s); });
}

}  // namespace korvane::json
