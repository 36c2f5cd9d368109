#include "json/reader.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace korvane::json {
namespace {

using simdjson::dom::element_type;

template <class Int>
bool fits(std::int64_t n) {
  return n >= std::numeric_limits<Int>::min() && n <= std::numeric_limits<Int>::max();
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
  } else {
    // "9.223372036854775e+18" -> "9223372036854775000"
    char shortest[40];
    const auto written =
        std::to_chars(shortest, shortest + sizeof shortest, x, std::chars_format::scientific);
    const std::string_view form(shortest, static_cast<std::size_t>(written.ptr - shortest));
    const std::size_t e = form.find('e');
    int exponent = 0;
    std::from_chars(form.data() + e + (form[e + 1] == '+' ? 2 : 1), form.data() + form.size(), exponent);
    std::string digits;
    for (const char c : form.substr(0, e)) {
      if (c != '.') digits += c;
    }
    const std::size_t sign = digits.front() == '-' ? 1 : 0;
    digits.resize(sign + static_cast<std::size_t>(exponent) + 1, '0');
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc{} || end != digits.data() + digits.size()) {
      return false;
    }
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
