#pragma once
// Decoding JSON into records, member by member, with the rules the service's other clients follow:
// keys match members without regard to letter case (see equalFold); unknown members are skipped;
// a null leaves a field unchanged (a list is emptied); a value of the wrong type, or a number outside
// the member's range, records an error and decoding goes on with the next member; of duplicate keys
// the last one wins. Malformed input, invalid UTF-8, input beyond the size or depth limit stop the
// decoding at once. Error texts read like "json: cannot unmarshal string into Go struct field
// Deployment.current_phase of type int64".
#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "json/fold.h"

namespace korvane::json {

using Value = simdjson::ondemand::value;

struct Limits {
  std::size_t maxBytes = std::size_t{256} << 20;  // larger inputs are refused before parsing
  std::size_t maxDepth = 128;  // deeper nesting is refused where it is read; skipped members are
                               // passed over without descending, so they cost no stack
  std::size_t maxNesting = 10000;  // the whole document is checked before decoding, and more open
                                   // containers than this anywhere in it are refused, as the
                                   // service's other clients do
};

class Member;

// The state of one decoding: where in the records it is (for error texts) and the first error.
class Reader {
 public:
  // Reads an object: calls member(Member&) for each of its members, in input order. A null does
  // nothing; any other kind of value records a type error naming typeName (e.g. "model.Group").
  template <class F>
  void object(Value& value, std::string_view typeName, F&& member);

  // Reads an array into out: element i is decoded into out[i] when it exists (so a repeated key
  // merges like the service's clients do), else into a new element; out ends with the array's
  // length. null empties out. element(Reader&, Value&, T&) reads one element.
  template <class T, class F>
  void list(Value& value, std::vector<T>& out, std::string_view typeName, F&& element);

  void string(Value& value, std::string& out);
  void boolean(Value& value, bool& out);
  void int32(Value& value, std::int32_t& out, std::string_view typeName = "int32");
  void int64(Value& value, std::int64_t& out, std::string_view typeName = "int64");
  void stringList(Value& value, std::vector<std::string>& out);

  // Records "json: cannot unmarshal <kind> into ..." at the current position; only the first error
  // of a decoding is kept.
  void typeError(std::string_view kind, std::string_view typeName);
  const MaybeError& error() const { return err_; }

  // The name of a JSON kind as the error texts use it: "object", "array", "string", "number", ...
  static std::string_view kindName(simdjson::ondemand::json_type type);

 private:
  friend class Member;
  // Fails the whole decoding when the value is not of the expected kind (malformed input).
  static simdjson::ondemand::json_type typeOf(Value& value);
  template <class Int>
  void integer(Value& value, Int& out, std::string_view typeName);

  std::vector<std::string_view> fieldStack_;
  std::string_view structName_;
  MaybeError err_;
};

// One member of an object being read. Each reading function compares the key with name and, when
// they match, reads the value into out and returns true; otherwise returns false and reads nothing.
// Chain them with ||; members that match nothing are skipped.
class Member {
 public:
  Member(Reader& reader, std::string_view key, Value& value)
      : reader_(reader), key_(key), value_(value) {}

  std::string_view key() const { return key_; }
  Value& value() { return value_; }
  Reader& reader() { return reader_; }

  bool string(std::string_view name, std::string& out) {
    return read(name, [&] { reader_.string(value_, out); });
  }
  bool boolean(std::string_view name, bool& out) {
    return read(name, [&] { reader_.boolean(value_, out); });
  }
  bool int32(std::string_view name, std::int32_t& out, std::string_view typeName = "int32") {
    return read(name, [&] { reader_.int32(value_, out, typeName); });
  }
  bool int64(std::string_view name, std::int64_t& out, std::string_view typeName = "int64") {
    return read(name, [&] { reader_.int64(value_, out, typeName); });
  }
  bool stringList(std::string_view name, std::vector<std::string>& out) {
    return read(name, [&] { reader_.stringList(value_, out); });
  }
  // read(Reader&, Value&) reads the member's value, usually with Reader::object.
  template <class F>
  bool custom(std::string_view name, F&& readValue) {
    return read(name, [&] { readValue(reader_, value_); });
  }
  template <class T, class F>
  bool list(std::string_view name, std::vector<T>& out, std::string_view typeName, F&& element) {
    return read(name, [&] { reader_.list(value_, out, typeName, element); });
  }

 private:
  template <class F>
  bool read(std::string_view name, F&& body) {
    if (key_ != name && !equalFold(key_, name)) {
      return false;
    }
    reader_.fieldStack_.push_back(name);
    body();
    reader_.fieldStack_.pop_back();
    return true;
  }

  Reader& reader_;
  std::string_view key_;
  Value& value_;
};

template <class F>
void Reader::object(Value& value, std::string_view typeName, F&& member) {
  const auto type = typeOf(value);
  if (type == simdjson::ondemand::json_type::null) {
    return;
  }
  if (type != simdjson::ondemand::json_type::object) {
    typeError(kindName(type), typeName);
    return;
  }
  const std::string_view outer = std::exchange(structName_, typeName);
  // Error texts name the struct without its package: "Group" of "model.Group".
  if (const auto dot = typeName.rfind('.'); dot != std::string_view::npos) {
    structName_ = typeName.substr(dot + 1);
  }
  simdjson::ondemand::object obj = value.get_object();
  for (auto field : obj) {
    std::string_view key = field.unescaped_key();
    Value v = field.value();
    Member m(*this, key, v);
    member(m);
  }
  structName_ = outer;
}

template <class T, class F>
void Reader::list(Value& value, std::vector<T>& out, std::string_view typeName, F&& element) {
  const auto type = typeOf(value);
  if (type == simdjson::ondemand::json_type::null) {
    out.clear();
    return;
  }
  if (type != simdjson::ondemand::json_type::array) {
    typeError(kindName(type), typeName);
    return;
  }
  std::size_t count = 0;
  for (auto item : value.get_array()) {
    Value v = item.value();
    if (count == out.size()) {
      out.emplace_back();
    }
    element(*this, v, out[count]);
    ++count;
  }
  out.resize(count);
}

// Checks that the whole text is one valid JSON value in valid UTF-8, nested at most
// limits.maxNesting deep (members that will be skipped included), then parses it and hands its root
// to read(Reader&, Value&) when it is an object or an array. A root
// null does nothing; another root kind is a type error naming typeName (the record's type). Returns
// the first error: malformed input, limits, a type or range error. capacity is the number of bytes
// readable from text.data(); when it leaves room for the parser's padding the text is not copied.
MaybeError decodeRoot(std::string_view text, std::size_t capacity, std::string_view typeName,
                      const std::function<void(Reader&, Value&)>& read, const Limits& limits);

template <class F>
MaybeError decode(std::string_view text, std::string_view typeName, F&& read,
                  const Limits& limits = {}) {
  return decodeRoot(text, text.size(), typeName, std::function<void(Reader&, Value&)>(read), limits);
}

// The same for a whole string, whose spare capacity can serve as the padding (reserve
// size + simdjson::SIMDJSON_PADDING to avoid a copy).
template <class F>
MaybeError decodeBuffer(const std::string& text, std::string_view typeName, F&& read,
                  const Limits& limits = {}) {
  return decodeRoot(text, text.capacity(), typeName, std::function<void(Reader&, Value&)>(read),
                    limits);
}

}  // namespace korvane::json
