#include "json/reader.h"

#include <charconv>

#include "json/syntax.h"

namespace korvane::json {
namespace {

using simdjson::ondemand::json_type;

[[noreturn]] void stop(simdjson::error_code code) { throw simdjson::simdjson_error(code); }

// True when token is a JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isNumberToken(std::string_view t) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      ++i;
    }
    return i > start;
  };
  if (i < t.size() && t[i] == '-') {
    ++i;
  }
  if (i < t.size() && t[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (!digits()) {
      return false;
    }
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
      ++i;
    }
    if (!digits()) {
      return false;
    }
  }
  return i == t.size();
}

// The literal text of a number value, without the white space that may follow it.
std::string_view numberToken(Value& value) {
  std::string_view token = value.raw_json_token();
  while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' ||
                            token.back() == '\r')) {
    token.remove_suffix(1);
  }
  if (!isNumberToken(token)) {
    stop(simdjson::NUMBER_ERROR);
  }
  return token;
}

// The whole document checked before anything is decoded, so a fault inside a member that decoding
// skips still fails the decoding. simdjson's full parser does the checking (a few milliseconds for
// megabytes); our own scanner only runs on failure, to word the error the way users know it.
MaybeError validate(simdjson::padded_string_view input, const Limits& limits) {
  simdjson::dom::parser validator;
  simdjson::error_code code = validator.allocate(input.size() + 1, limits.maxNesting);
  if (code == simdjson::SUCCESS) {
    code = validator.parse(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), false)
               .error();
  }
  if (code == simdjson::SUCCESS) {
    return std::nullopt;
  }
  const std::string_view text(input.data(), input.size());
  if (auto bad = syntaxError(text, limits.maxNesting)) {
    return Error(*bad);
  }
  switch (code) {
    case simdjson::UTF8_ERROR:
      return Error("json: input is not valid UTF-8");
    case simdjson::NUMBER_ERROR:
    case simdjson::NUMBER_OUT_OF_RANGE:
      // A well-formed number the full parser cannot hold (1e400, a 30-digit integer): the grammar
      // allows it, and the member that has it either takes it or reports its own range error.
      return std::nullopt;
    default:
      return Error(std::string("json: ") + simdjson::error_message(code));
  }
}

}  // namespace

json_type Reader::typeOf(Value& value) {
  json_type type;
  if (auto code = value.type().get(type); code != simdjson::SUCCESS) {
    stop(code);
  }
  if (type == json_type::null) {
    bool isNull = false;
    if (value.is_null().get(isNull) != simdjson::SUCCESS || !isNull) {
      stop(simdjson::N_ATOM_ERROR);
    }
  }
  return type;
}

std::string_view Reader::kindName(json_type type) {
  switch (type) {
    case json_type::array: return "array";
    case json_type::object: return "object";
    case json_type::number: return "number";
    case json_type::string: return "string";
    case json_type::boolean: return "bool";
    case json_type::null: return "null";
  }
  return "value";
}

void Reader::typeError(std::string_view kind, std::string_view typeName) {
  if (err_) {
    return;
  }
  std::string text = "json: cannot unmarshal ";
  text += kind;
  if (fieldStack_.empty()) {
    text += " into Go value of type ";
  } else {
    text += " into Go struct field ";
    text += structName_;
    for (const auto name : fieldStack_) {
      text += '.';
      text += name;
    }
    text += " of type ";
  }
  text += typeName;
  err_ = Error(std::move(text));
}

void Reader::string(Value& value, std::string& out) {
  const auto type = typeOf(value);
  if (type == json_type::null) {
    return;
  }
  if (type != json_type::string) {
    typeError(kindName(type), "string");
    return;
  }
  std::string_view text = value.get_string();
  out.assign(text);
}

void Reader::boolean(Value& value, bool& out) {
  const auto type = typeOf(value);
  if (type == json_type::null) {
    return;
  }
  if (type != json_type::boolean) {
    typeError(kindName(type), "bool");
    return;
  }
  out = value.get_bool();
}

// Integers of either width: a number that does not fit, or has a fraction or exponent, is a type
// error naming the number, as the decoders users know report it.
template <class Int>
void Reader::integer(Value& value, Int& out, std::string_view typeName) {
  const auto type = typeOf(value);
  if (type == json_type::null) {
    return;
  }
  if (type != json_type::number) {
    typeError(kindName(type), typeName);
    return;
  }
  const std::string_view token = numberToken(value);
  Int n = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), n);
  if (ec != std::errc{} || end != token.data() + token.size()) {
    typeError("number " + std::string(token), typeName);
    return;
  }
  out = n;
}

void Reader::int64(Value& value, std::int64_t& out, std::string_view typeName) {
  integer(value, out, typeName);
}

void Reader::int32(Value& value, std::int32_t& out, std::string_view typeName) {
  integer(value, out, typeName);
}

void Reader::stringList(Value& value, std::vector<std::string>& out) {
  list(value, out, "[]string", [](Reader& r, Value& v, std::string& s) { r.string(v, s); });
}

MaybeError decodeRoot(std::string_view text, std::size_t capacity, std::string_view typeName,
                      const std::function<void(Reader&, Value&)>& read, const Limits& limits) {
  if (text.size() > limits.maxBytes) {
    return Error("json: input of " + std::to_string(text.size()) + " bytes exceeds the limit of " +
                 std::to_string(limits.maxBytes) + " bytes");
  }
  simdjson::padded_string copy;
  simdjson::padded_string_view input;
  if (capacity >= text.size() + simdjson::SIMDJSON_PADDING) {
    input = simdjson::padded_string_view(text.data(), text.size(), capacity);
  } else {
    copy = simdjson::padded_string(text);
    input = copy;
  }
  if (auto bad = validate(input, limits)) {
    return bad;
  }
  Reader reader;
  simdjson::error_code failure = simdjson::SUCCESS;
  try {
    simdjson::ondemand::parser parser;
    if (auto code = parser.allocate(text.size() + 1, limits.maxDepth); code != simdjson::SUCCESS) {
      stop(code);
    }
    simdjson::ondemand::document doc = parser.iterate(input);
    const json_type type = doc.type();
    if (type == json_type::object || type == json_type::array) {
      Value root = doc.get_value();
      read(reader, root);
      // Something left after the root value is either trailing input or a root that was not read
      // (a type error); the full syntax check tells which.
      const char* rest = nullptr;
      if (doc.current_location().get(rest) == simdjson::SUCCESS) {
        if (auto bad = syntaxError(text, limits.maxNesting)) {
          return Error(*bad);
        }
      }
    } else {
      // A scalar document: Go reads null as "leave as is"; other kinds cannot fill a record.
      if (type == json_type::null) {
        bool isNull = doc.is_null();
        if (!isNull) {
          stop(simdjson::N_ATOM_ERROR);
        }
      }
      if (auto bad = syntaxError(text, limits.maxNesting)) {
        return Error(*bad);
      }
      if (type != json_type::null) {
        reader.typeError(Reader::kindName(type), typeName);
      }
    }
  } catch (const simdjson::simdjson_error& e) {
    failure = e.error();
  }
  if (failure != simdjson::SUCCESS) {
    if (failure == simdjson::DEPTH_ERROR) {
      return Error("json: input nested deeper than " + std::to_string(limits.maxDepth) + " levels");
    }
    if (failure == simdjson::UTF8_ERROR) {
      return Error("json: input is not valid UTF-8");
    }
    if (auto bad = syntaxError(text, limits.maxNesting)) {
      return Error(*bad);
    }
    return Error(std::string("json: ") + simdjson::error_message(failure));
  }
  return reader.error();
}

}  // namespace korvane::json
