/*
 * Writes values as gob messages, each type's definition ahead of the first value that uses it.
 * Encoder::encode checks the whole value against its type, gives ids to new types, appends their
 * definitions and then the value. ids_ and sent_ carry over between calls, so later values of a
 * known type go out without definitions. Both are keyed by the address of the Type, so two equal
 * but separate Type objects get an id and a definition each.
 */
#include "gob/encoder.h"

#include <algorithm>
#include <numeric>

#include "gob/wire.h"

namespace korvane::gob {

namespace {

// Field numbers of the definition records every stream predefines.
constexpr uint64_t kWireArray = 0, kWireSlice = 1, kWireStruct = 2, kWireMap = 3;

// Tells encodeStruct which fields to leave out. Only a null map counts as zero: an empty map that
// is not null is still sent, with a count of 0, while an empty slice is dropped.
bool isZero(const Type& type, const Value& value) {
  switch (type.kind) {
    case Kind::Bool:
      return !value.boolean;
    case Kind::Int:
      return value.integer == 0;
    case Kind::Uint:
      return value.unsignedInt == 0;
    case Kind::Float:
      return value.real == 0;
    case Kind::Complex:
      return value.real == 0 && value.imaginary == 0;
    case Kind::Bytes:
    case Kind::String:
      return value.text.empty();
    case Kind::Slice:
      return value.items.empty();
    case Kind::Map:
      return value.null;
    default:
      return false;  // structs and arrays are always sent
  }
}

// Checks one value against its type without looking at its children. The size tests let the code
// that follows index items by field number, or in pairs for a map.
MaybeError check(const Type& type, const Value& value) {
  if (type.kind != value.kind) {
    return Error("gob: cannot encode a " + std::string(kindName(value.kind)) + " value as type " +
                 (type.name.empty() ? std::string(kindName(type.kind)) : type.name));
  }
  if (type.kind == Kind::Struct && value.items.size() != type.fields.size()) {
    return Error("gob: struct value for " + type.name + " has " + std::to_string(value.items.size()) +
                 " fields, its type " + std::to_string(type.fields.size()));
  }
  if (type.kind == Kind::Array && value.items.size() != type.length) {
    return Error("gob: array value for " + type.name + " has " + std::to_string(value.items.size()) +
                 " elements, its type " + std::to_string(type.length));
  }
  if (type.kind == Kind::Map && value.items.size() % 2 != 0) {
    return Error("gob: map value with a key but no value");
  }
  if (type.kind == Kind::Interface || type.kind == Kind::Opaque) {
    return Error("gob: encoding " + std::string(kindName(type.kind)) + " values is not supported");
  }
  return std::nullopt;
}

// Checks a node before its children, since the loops index items by the sizes check has just
// confirmed. The encoding functions repeat none of these tests and rely on this having passed.
MaybeError checkTree(const Type& type, const Value& value) {
  if (auto err = check(type, value)) return err;
  switch (type.kind) {
    case Kind::Struct:
      for (size_t i = 0; i < type.fields.size(); ++i) {
        if (auto err = checkTree(*type.fields[i].type, value.items[i])) return err;
      }
      break;
    case Kind::Slice:
    case Kind::Array:
      for (const auto& item : value.items) {
        if (auto err = checkTree(*type.elem, item)) return err;
      }
      break;
    case Kind::Map:
      for (size_t i = 0; i < value.items.size(); i += 2) {
        if (auto err = checkTree(*type.key, value.items[i])) return err;
        if (auto err = checkTree(*type.elem, value.items[i + 1])) return err;
      }
      break;
    default:
      break;
  }
  return std::nullopt;
}

// Both keys have the same kind, as checkTree has matched each with the map's key type.
bool keyLess(const Value& a, const Value& b) {
  switch (a.kind) {
    case Kind::Int:
      return a.integer < b.integer;
    case Kind::Uint:
      return a.unsignedInt < b.unsignedInt;
    case Kind::Float:
      return a.real < b.real;
    case Kind::Bool:
      return a.boolean < b.boolean;
    case Kind::String:
    case Kind::Bytes:
      return a.text < b.text;
    default:
      return false;  // other key kinds keep the order given
  }
}

// Writes name as field 0 and id as field 1. An unnamed type skips the name with a delta of 2,
// which takes the field from -1 straight to 1.
void appendCommonType(std::string& out, const Type& type, int64_t id) {
  appendUint(out, 1);  // field 0 of the kind record: CommonType
  if (!type.name.empty()) {
    appendUint(out, 1);
    appendBytes(out, type.name);
    appendUint(out, 1);
  } else {
    appendUint(out, 2);
  }
  appendInt(out, id);
  appendUint(out, 0);
}

}  // namespace

int64_t Encoder::idOf(const Type& type) const {
  if (const int64_t id = type.predefinedId()) return id;
  // at() needs the type to be there, so assignIds must have run on it first.
  return ids_.at(&type);
}

// Numbers a type and all it refers to before any definition is written, because a definition names
// the ids of its parts.
void Encoder::assignIds(const TypePtr& type) {
  if (type->predefinedId() != 0 || ids_.contains(type.get())) return;
  keepAlive_.push_back(type);
  switch (type->kind) {
    case Kind::Struct:
      // A struct takes its id before its fields are visited, so one that contains a slice of
      // itself ends at the test above. With 70 free, such a struct gets 70 and its slice 71.
      ids_[type.get()] = nextId_++;
      for (const auto& field : type->fields) assignIds(field.type);
      break;
    case Kind::Map:
      assignIds(type->key);
      assignIds(type->elem);
      ids_[type.get()] = nextId_++;
      break;
    default:  // slices and arrays
      assignIds(type->elem);
      ids_[type.get()] = nextId_++;
      break;
  }
}

std::string Encoder::definition(const Type& type) const {
  std::string out;
  const int64_t id = idOf(type);
  appendInt(out, -id);
  switch (type.kind) {
    case Kind::Struct:
      // The first delta counts from -1, hence the + 1: field 2 is written as 3.
      appendUint(out, kWireStruct + 1);
      appendCommonType(out, type, id);
      // An empty field list is left out like any other zero field, as is an array length of 0
      // below. The reader then keeps its defaults.
      if (!type.fields.empty()) {
        appendUint(out, 1);
        appendUint(out, type.fields.size());
        for (const auto& field : type.fields) {
          if (!field.name.empty()) {
            appendUint(out, 1);
            appendBytes(out, field.name);
            appendUint(out, 1);
          } else {
            appendUint(out, 2);
          }
          appendInt(out, idOf(*field.type));
          appendUint(out, 0);
        }
      }
      break;
    case Kind::Slice:
      appendUint(out, kWireSlice + 1);
      appendCommonType(out, type, id);
      appendUint(out, 1);
      appendInt(out, idOf(*type.elem));
      break;
    case Kind::Array:
      appendUint(out, kWireArray + 1);
      appendCommonType(out, type, id);
      appendUint(out, 1);
      appendInt(out, idOf(*type.elem));
      if (type.length != 0) {
        appendUint(out, 1);
        appendInt(out, static_cast<int64_t>(type.length));
      }
      break;
    default:  // map
      appendUint(out, kWireMap + 1);
      appendCommonType(out, type, id);
      appendUint(out, 1);
      appendInt(out, idOf(*type.key));
      appendUint(out, 1);
      appendInt(out, idOf(*type.elem));
      break;
  }
  appendUint(out, 0);  // end of the kind record
  appendUint(out, 0);  // end of the definition record
  return out;
}

// Appends the definition of a type and then those of the types it refers to, skipping any already
// sent. A definition can thus name ids that are defined only after it.
void Encoder::sendDefinitions(const TypePtr& type, std::string& out) {
  if (type->predefinedId() != 0 || sent_.contains(type.get())) return;
  appendMessage(out, definition(*type));
  // Marked before the recursion, so a type that refers back to itself is sent once and the walk
  // ends.
  sent_.insert(type.get());
  switch (type->kind) {
    case Kind::Struct:
      for (const auto& field : type->fields) sendDefinitions(field.type, out);
      break;
    case Kind::Map:
      sendDefinitions(type->key, out);
      sendDefinitions(type->elem, out);
      break;
    default:
      sendDefinitions(type->elem, out);
      break;
  }
}

namespace {

void encodeValue(const Type& type, const Value& value, std::string& out);

// Writes the fields that are not zero, each after its distance from the last one written. With
// three fields and the middle one zero, the deltas are 1, 2 and the closing 0.
void encodeStruct(const Type& type, const Value& value, std::string& out) {
  int64_t previous = -1;
  for (size_t i = 0; i < type.fields.size(); ++i) {
    const Type& fieldType = *type.fields[i].type;
    if (isZero(fieldType, value.items[i])) continue;
    appendUint(out, static_cast<uint64_t>(static_cast<int64_t>(i) - previous));
    previous = static_cast<int64_t>(i);
    encodeValue(fieldType, value.items[i], out);
  }
  // Written even when all fields were skipped, so a struct takes at least one byte, which the
  // decoder's count checks rely on.
  appendUint(out, 0);
}

void encodeValue(const Type& type, const Value& value, std::string& out) {
  switch (type.kind) {
    case Kind::Bool:
      appendUint(out, value.boolean ? 1 : 0);
      break;
    case Kind::Int:
      appendInt(out, value.integer);
      break;
    case Kind::Uint:
      appendUint(out, value.unsignedInt);
      break;
    case Kind::Float:
      appendFloat(out, value.real);
      break;
    case Kind::Complex:
      appendFloat(out, value.real);
      appendFloat(out, value.imaginary);
      break;
    case Kind::Bytes:
    case Kind::String:
      appendBytes(out, value.text);
      break;
    case Kind::Struct:
      encodeStruct(type, value, out);
      break;
    case Kind::Slice:
    case Kind::Array:
      appendUint(out, value.items.size());
      // Elements are written even when zero, since they have no field numbers that could show a
      // gap; map keys and values likewise.
      for (const auto& item : value.items) encodeValue(*type.elem, item, out);
      break;
    case Kind::Map: {
      const size_t count = value.items.size() / 2;
      // Sorts entry numbers instead of the items, so each key stays with its value. For keys b, a
      // the order becomes 1, 0, and the same map gives the same bytes whatever order its entries
      // came in, for the key kinds keyLess compares.
      std::vector<size_t> order(count);
      std::iota(order.begin(), order.end(), size_t{0});
      std::stable_sort(order.begin(), order.end(),
                       [&](size_t a, size_t b) { return keyLess(value.items[2 * a], value.items[2 * b]); });
      appendUint(out, count);
      for (size_t i : order) {
        encodeValue(*type.key, value.items[2 * i], out);
        encodeValue(*type.elem, value.items[2 * i + 1], out);
      }
      break;
    }
    default:
      break;  // refused by checkTree
  }
}

}  // namespace

MaybeError Encoder::encode(const TypePtr& type, const Value& value, std::string& out) {
  // Comes first so that a refused value leaves out, ids_ and sent_ untouched; otherwise a
  // definition could be marked as sent without reaching the stream.
  if (auto err = checkTree(*type, value)) return err;
  assignIds(type);
  sendDefinitions(type, out);
  std::string payload;
  // The id is positive here and negative in a definition, which is how the receiver tells the two
  // messages apart.
  appendInt(payload, idOf(*type));
  if (type->kind == Kind::Struct) {
    encodeStruct(*type, value, payload);
  } else {
    // A value that is not a struct travels like a one-field struct: delta 0, then the value, sent
    // even when zero.
    appendUint(payload, 0);
    encodeValue(*type, value, payload);
  }
  appendMessage(out, payload);
  return std::nullopt;
}

}  // namespace korvane::gob
