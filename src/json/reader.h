#pragma once
// Decoding a parsed document (document.h) into records, member by member, with the rules the
// service's other clients follow: keys match members without regard to letter case (see
// equalFold); unknown members are skipped; a null leaves a field unchanged (a list is emptied); a
// value of the wrong type, or a number outside the member's range, records an error and decoding
// goes on with the next member; of duplicate keys the last one wins. Error texts read like
// "json: cannot unmarshal string into Go struct field Deployment.current_phase of type int64".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors/error.h"
#include "json/document.h"
#include "json/fold.h"
#include "text/ascii.h"

namespace korvane::json {

class Member;

// The state of one decoding: where in the records it is (for error texts) and the first error.
class Reader {
 public:
  explicit Reader(const Document& document) : document_(document) {}

  // Starts a new decoding of the same document, as a new Reader would, keeping the room it has.
  void restart() {
    field_ = nullptr;
    path_.clear();
    structName_ = {};
    err_.reset();
    matched_ = nullptr;
    sorted_ = false;
    repeated_ = false;
  }

  // Reads an object: calls member(Member&) for each of its members, in input order. A null does
  // nothing; any other kind of value records a type error naming typeName (e.g. "model.Group").
  template <class F>
  void object(Value value, std::string_view typeName, F&& member);

  // Reads an array into out: element i is decoded into out[i] when it exists (so a repeated key
  // merges like the service's clients do), else into a new element; out ends with the array's
  // length. null empties out. element(Reader&, Value, T&) reads one element.
  template <class T, class F>
  void list(Value value, std::vector<T>& out, std::string_view typeName, F&& element);

  void string(Value value, std::string& out);
  void boolean(Value value, bool& out);
  void int32(Value value, std::int32_t& out, std::string_view typeName = "int32");
  void int64(Value value, std::int64_t& out, std::string_view typeName = "int64");
  void stringList(Value value, std::vector<std::string>& out);

  // Records "json: cannot unmarshal <kind> into ..." at the current position; only the first error
  // of a decoding is kept.
  void typeError(std::string_view kind, std::string_view typeName);
  const MaybeError& error() const { return err_; }

  // The values of the list answer pass through a map of values of any kind, whose members a client
  // visits in the order of their names; where two keys of one object fill the same member, the
  // order decides. sortKeys makes every object read that way.
  void sortKeys() { sorted_ = true; }
  // True once two keys of one object filled the same member.
  bool memberRepeated() const { return repeated_; }

  // The name of a JSON kind as the error texts use it: "object", "array", "string", "number", ...
  static std::string_view kindName(simdjson::dom::element_type type);

 private:
  friend class Member;
  template <class Int>
  void integer(Value value, Int& out, std::string_view typeName);
  template <class F>
  void sortedMembers(simdjson::dom::object object, F&& member);

  // The member being read and those it lies in, outward: each link lives on the stack of the
  // Member::read that made it.
  struct Field {
    std::string_view name;
    const Field* outer;
  };

  const Document& document_;
  const Field* field_ = nullptr;
  std::vector<std::uint32_t> path_;  // position of each member or element from the root down
  std::string_view structName_;
  MaybeError err_;
  const char* matched_ = nullptr;  // the member name the last key filled
  bool sorted_ = false;
  bool repeated_ = false;
};

// One member of an object being read. Each reading function compares the key with name and, when
// they match, reads the value into out and returns true; otherwise returns false and reads nothing.
// Chain them with ||; members that match nothing are skipped.
class Member {
 public:
  Member(Reader& reader, std::string_view key, Value value) : reader_(reader), key_(key), value_(value) {}

  std::string_view key() const { return key_; }
  Value value() const { return value_; }
  Reader& reader() { return reader_; }

  // Each reading function is inlined where it is called, so that the name is a constant there and
  // a key of another length, as most are, is passed over in one comparison.
  [[gnu::always_inline]] bool string(std::string_view name, std::string& out) {
    return read(name, [&] { reader_.string(value_, out); });
  }
  [[gnu::always_inline]] bool boolean(std::string_view name, bool& out) {
    return read(name, [&] { reader_.boolean(value_, out); });
  }
  [[gnu::always_inline]] bool int32(std::string_view name, std::int32_t& out,
                                    std::string_view typeName = "int32") {
    return read(name, [&] { reader_.int32(value_, out, typeName); });
  }
  [[gnu::always_inline]] bool int64(std::string_view name, std::int64_t& out,
                                    std::string_view typeName = "int64") {
    return read(name, [&] { reader_.int64(value_, out, typeName); });
  }
  [[gnu::always_inline]] bool stringList(std::string_view name, std::vector<std::string>& out) {
    return read(name, [&] { reader_.stringList(value_, out); });
  }
  // readValue(Reader&, Value) reads the member's value, usually with Reader::object.
  template <class F>
  [[gnu::always_inline]] bool custom(std::string_view name, F&& readValue) {
    return read(name, [&] { readValue(reader_, value_); });
  }
  template <class T, class F>
  [[gnu::always_inline]] bool list(std::string_view name, std::vector<T>& out, std::string_view typeName,
                                   F&& element) {
    return read(name, [&] { reader_.list(value_, out, typeName, element); });
  }

 private:
  // True when the key names the member called name (ASCII, as every member name is). A key of the
  // same length can only match letter for letter, in either case; a longer one only through the two
  // signs that fold to ASCII letters, which are not ASCII themselves.
  [[gnu::always_inline]] bool names(std::string_view name) const {
    if (key_.size() != name.size()) {
      // Each such sign stands for a k or an s of name and is at most two bytes longer.
      if (key_.size() < name.size()) return false;
      std::size_t room = 0;
      for (const char c : name) {
        if (text::asciiLower(c) == 'k' || text::asciiLower(c) == 's') room += 2;
      }
      return key_.size() <= name.size() + room && !keyIsAscii() && equalFold(key_, name);
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (key_[i] != name[i] && text::asciiLower(key_[i]) != text::asciiLower(name[i])) return false;
    }
    return true;
  }

  template <class F>
  [[gnu::always_inline]] bool read(std::string_view name, F&& body) {
    if (!names(name)) {
      return false;
    }
    const Reader::Field here{name, reader_.field_};
    reader_.field_ = &here;
    body();
    reader_.field_ = here.outer;
    reader_.matched_ = name.data();  // after the body, whose own members set it too
    return true;
  }

  // Whether the key is all ASCII, found out once per member and only when needed.
  bool keyIsAscii() const {
    if (keyAscii_ < 0) {
      keyAscii_ = text::isAscii(key_) ? 1 : 0;
    }
    return keyAscii_ == 1;
  }

  Reader& reader_;
  std::string_view key_;
  Value value_;
  mutable signed char keyAscii_ = -1;
};

template <class F>
void Reader::object(Value value, std::string_view typeName, F&& member) {
  using simdjson::dom::element_type;
  const element_type type = value.type();
  if (type == element_type::NULL_VALUE) {
    return;
  }
  if (type != element_type::OBJECT) {
    typeError(kindName(type), typeName);
    return;
  }
  const std::string_view outer = std::exchange(structName_, typeName);
  // Error texts name the struct without its package: "Group" of "model.Group".
  if (const auto dot = typeName.rfind('.'); dot != std::string_view::npos) {
    structName_ = typeName.substr(dot + 1);
  }
  const simdjson::dom::object fields = value.get_object().value_unsafe();
  if (sorted_) {
    sortedMembers(fields, member);
  } else {
    const char* filled[32];  // the member names filled so far, to notice one filled twice
    std::size_t filledCount = 0;
    path_.push_back(0);
    for (const auto& field : fields) {
      matched_ = nullptr;
      Member m(*this, field.key, field.value);
      member(m);
      if (matched_ != nullptr) {
        if (std::find(filled, filled + filledCount, matched_) != filled + filledCount) {
          repeated_ = true;
        } else if (filledCount < std::size(filled)) {
          filled[filledCount++] = matched_;
        }
      }
      ++path_.back();
    }
    path_.pop_back();
  }
  structName_ = outer;
}

template <class F>
void Reader::sortedMembers(simdjson::dom::object fields, F&& member) {
  struct Entry {
    std::string_view key;
    Value value;
    std::uint32_t position;
  };
  std::vector<Entry> entries;
  std::uint32_t position = 0;
  for (const auto& field : fields) {
    entries.push_back({field.key, field.value, position++});
  }
  // Names in byte order; of equal names the last one written stands.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.key < b.key; });
  path_.push_back(0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i + 1 < entries.size() && entries[i + 1].key == entries[i].key) {
      continue;
    }
    path_.back() = entries[i].position;
    Member m(*this, entries[i].key, entries[i].value);
    member(m);
  }
  path_.pop_back();
}

template <class T, class F>
void Reader::list(Value value, std::vector<T>& out, std::string_view typeName, F&& element) {
  using simdjson::dom::element_type;
  const element_type type = value.type();
  if (type == element_type::NULL_VALUE) {
    out.clear();
    return;
  }
  if (type != element_type::ARRAY) {
    typeError(kindName(type), typeName);
    return;
  }
  const simdjson::dom::array items = value.get_array().value_unsafe();
  if (out.empty()) {
    out.reserve(items.size());
  }
  std::size_t count = 0;
  path_.push_back(0);
  for (Value item : items) {
    if (count == out.size()) {
      out.emplace_back();
    }
    element(*this, item, out[count]);
    ++count;
    ++path_.back();
  }
  path_.pop_back();
  out.resize(count);
}

// Parses text as the record typeName names and hands its root to read(Reader&, Value) when it is
// an object or an array. A root null does nothing; another root kind is a type error naming
// typeName. Returns the first error: a fault of the text, a type or range error.
template <class F>
MaybeError decodeWithin(std::string_view text, std::size_t capacity, std::string_view typeName, F&& read) {
  Document document;
  if (auto bad = document.parse(text, capacity, Numbers::AsWritten)) {
    return bad;
  }
  Reader reader(document);
  Value root = document.root();
  switch (root.type()) {
    case simdjson::dom::element_type::OBJECT:
    case simdjson::dom::element_type::ARRAY:
      read(reader, root);
      break;
    case simdjson::dom::element_type::NULL_VALUE:
      break;
    default:
      reader.typeError(Reader::kindName(root.type()), typeName);
  }
  return reader.error();
}

// The same for text without spare room (the parser reads a padded copy).
template <class F>
MaybeError decode(std::string_view text, std::string_view typeName, F&& read) {
  return decodeWithin(text, text.size(), typeName, std::forward<F>(read));
}

// The same for a whole string, whose spare capacity can serve as the padding (reserve
// size + simdjson::SIMDJSON_PADDING to avoid a copy).
template <class F>
MaybeError decodeBuffer(const std::string& text, std::string_view typeName, F&& read) {
  return decodeWithin(text, text.capacity(), typeName, std::forward<F>(read));
}

}  // namespace korvane::json
