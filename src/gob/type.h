#pragma once
// Descriptions of the types a sender puts on a gob stream: kind, name (informational only), struct
// fields in order, element and key types. Built once and shared; the encoder keys its per-stream
// registry on the object's address, so keep a type alive and reuse it rather than rebuilding it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gob/value.h"

namespace korvane::gob {

struct Type;
using TypePtr = std::shared_ptr<const Type>;

struct Field {
  std::string name;
  TypePtr type;
};

struct Type {
  Kind kind = Kind::Struct;
  std::string name;           // the type name sent in its definition ("" for none)
  std::vector<Field> fields;  // Struct
  TypePtr elem;               // Slice, Array, Map
  TypePtr key;                // Map
  uint64_t length = 0;        // Array

  // The stream's predefined id for bool, int, uint, float, bytes, string and complex; 0 otherwise.
  int64_t predefinedId() const;
};

TypePtr boolType();
TypePtr intType();
TypePtr uintType();
TypePtr floatType();
TypePtr complexType();
TypePtr bytesType();
TypePtr stringType();

TypePtr makeStruct(std::string name, std::vector<Field> fields);
TypePtr makeSlice(std::string name, TypePtr elem);
TypePtr makeArray(std::string name, TypePtr elem, uint64_t length);
TypePtr makeMap(std::string name, TypePtr key, TypePtr elem);

// Predefined type ids of every gob stream.
inline constexpr int64_t kBoolId = 1, kIntId = 2, kUintId = 3, kFloatId = 4, kBytesId = 5, kStringId = 6,
                         kComplexId = 7, kInterfaceId = 8;
// Ids below this one are reserved; senders number their own types from 65 (64 is also accepted).
inline constexpr int64_t kFirstUserId = 64;

}  // namespace korvane::gob
