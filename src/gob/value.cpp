/*
 * Builds and inspects the tagged values that travel over a gob stream. A factory sets the kind and
 * the member belonging to it, and the rest keep their defaults, so a reader has to look at the
 * kind before choosing a member. Strings and bytes share one member, and structs, slices and maps
 * share the list of child values.
 */
#include "gob/value.h"

namespace korvane::gob {

std::string_view kindName(Kind kind) {
  switch (kind) {
    case Kind::Bool:
      return "bool";
    case Kind::Int:
      return "int";
    case Kind::Uint:
      return "uint";
    case Kind::Float:
      return "float";
    case Kind::Complex:
      return "complex";
    case Kind::Bytes:
      return "bytes";
    case Kind::String:
      return "string";
    case Kind::Interface:
      return "interface";
    case Kind::Struct:
      return "struct";
    case Kind::Slice:
      return "slice";
    case Kind::Array:
      return "array";
    case Kind::Map:
      return "map";
    case Kind::Opaque:
      return "marshalled value";
  }
  // Reached when the number held is none of the enumerators; leaving out a default lets compilers
  // warn about a new kind without a name.
  return "unknown";
}

Value Value::ofBool(bool v) {
  Value out;
  out.kind = Kind::Bool;
  out.boolean = v;
  return out;
}

Value Value::ofInt(int64_t v) {
  Value out;
  out.kind = Kind::Int;
  out.integer = v;
  return out;
}

Value Value::ofUint(uint64_t v) {
  Value out;
  out.kind = Kind::Uint;
  out.unsignedInt = v;
  return out;
}

Value Value::ofFloat(double v) {
  Value out;
  out.kind = Kind::Float;
  out.real = v;
  return out;
}

Value Value::ofString(std::string v) {
  Value out;
  out.kind = Kind::String;
  out.text = std::move(v);
  return out;
}

Value Value::ofBytes(std::string v) {
  Value out;
  out.kind = Kind::Bytes;
  out.text = std::move(v);
  return out;
}

// The names stay empty here, so field() finds nothing in a struct built this way.
Value Value::ofStruct(std::vector<Value> fields) {
  Value out;
  out.kind = Kind::Struct;
  out.items = std::move(fields);
  return out;
}

Value Value::ofSlice(std::vector<Value> elements) {
  Value out;
  out.kind = Kind::Slice;
  out.items = std::move(elements);
  return out;
}

// Flattens the pairs in the order given: (a,1), (b,2) becomes a, 1, b, 2 and mapSize() gives 2.
// Duplicate keys are kept.
Value Value::ofMap(std::vector<std::pair<Value, Value>> entries) {
  Value out;
  out.kind = Kind::Map;
  out.items.reserve(entries.size() * 2);
  for (auto& [key, value] : entries) {
    out.items.push_back(std::move(key));
    out.items.push_back(std::move(value));
  }
  return out;
}

Value Value::nilMap() {
  Value out;
  out.kind = Kind::Map;
  out.null = true;
  return out;
}

// The pointer refers into items, so it lasts no longer than this value and its unchanged list.
const Value* Value::field(std::string_view name) const {
  if (kind != Kind::Struct) return nullptr;
  // Stopping at the shorter list covers structs with missing names; the first match wins.
  for (size_t i = 0; i < names.size() && i < items.size(); ++i) {
    if (names[i] == name) return &items[i];
  }
  return nullptr;
}

}  // namespace korvane::gob
