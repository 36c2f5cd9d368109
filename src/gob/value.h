#pragma once
// A gob value as a small tree: what the decoder produces from the sender's own type definitions, and
// what the encoder takes together with a type description.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::gob {

enum class Kind : uint8_t {
  Bool,
  Int,
  Uint,
  Float,
  Complex,
  Bytes,
  String,
  Interface,
  Struct,
  Slice,
  Array,
  Map,
  Opaque,  // a value the sender marshalled itself (GobEncoder and friends): its bytes
};

// "bool", "int", "struct", ... as used in error texts.
std::string_view kindName(Kind kind);

struct Value {
  Kind kind = Kind::Struct;
  bool boolean = false;
  int64_t integer = 0;       // Int
  uint64_t unsignedInt = 0;  // Uint
  double real = 0;           // Float, and the real part of Complex
  double imaginary = 0;      // Complex
  std::string text;          // String, Bytes, Opaque; Interface: the concrete type name ("" is nil)
  // Struct: the fields; Slice/Array: the elements; Map: key, value, key, value ...;
  // Interface: the concrete value (none when nil).
  std::vector<Value> items;
  // Struct only: the field names, parallel to items. Decoded structs hold only the fields that were
  // sent; structs given to the encoder hold every field of their type in order (names optional).
  std::vector<std::string> names;
  // A nil map: left out as a struct field, while an empty non-nil map is sent with no entries.
  bool null = false;

  static Value ofBool(bool v);
  static Value ofInt(int64_t v);
  static Value ofUint(uint64_t v);
  static Value ofFloat(double v);
  static Value ofString(std::string v);
  static Value ofBytes(std::string v);
  // Fields in the order of the struct type's fields.
  static Value ofStruct(std::vector<Value> fields);
  static Value ofSlice(std::vector<Value> elements);
  static Value ofMap(std::vector<std::pair<Value, Value>> entries);
  static Value nilMap();

  // A struct's field by name, or null when the struct did not carry it (it then counts as zero).
  const Value* field(std::string_view name) const;
  // Number of map entries.
  size_t mapSize() const { return items.size() / 2; }
};

}  // namespace korvane::gob
