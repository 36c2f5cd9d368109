/*
 * Supplies the type descriptions that accompany values onto a gob stream. Each basic kind is one
 * shared object, while the struct, slice, array and map makers allocate a new object on each call,
 * so equal arguments still give types with different addresses. A maker fills the members its kind
 * uses and leaves the others at their defaults.
 */
#include "gob/type.h"

namespace korvane::gob {

namespace {

TypePtr basic(Kind kind) {
  auto t = std::make_shared<Type>();
  t->kind = kind;
  return t;
}

}  // namespace

int64_t Type::predefinedId() const {
  switch (kind) {
    case Kind::Bool:
      return kBoolId;
    case Kind::Int:
      return kIntId;
    case Kind::Uint:
      return kUintId;
    case Kind::Float:
      return kFloatId;
    case Kind::Bytes:
      return kBytesId;
    case Kind::String:
      return kStringId;
    case Kind::Complex:
      return kComplexId;
    default:
      // The ids returned above run from 1 to 7, so 0 cannot be mistaken for one of them.
      return 0;
  }
}

TypePtr boolType() {
  // Built on the first call, with initialisation that is safe across threads; later calls share
  // the same object.
  static const TypePtr t = basic(Kind::Bool);
  return t;
}
TypePtr intType() {
  static const TypePtr t = basic(Kind::Int);
  return t;
}
TypePtr uintType() {
  static const TypePtr t = basic(Kind::Uint);
  return t;
}
TypePtr floatType() {
  static const TypePtr t = basic(Kind::Float);
  return t;
}
TypePtr complexType() {
  static const TypePtr t = basic(Kind::Complex);
  return t;
}
TypePtr bytesType() {
  static const TypePtr t = basic(Kind::Bytes);
  return t;
}
TypePtr stringType() {
  static const TypePtr t = basic(Kind::String);
  return t;
}

TypePtr makeStruct(std::string name, std::vector<Field> fields) {
  auto t = std::make_shared<Type>();
  t->kind = Kind::Struct;
  t->name = std::move(name);
  t->fields = std::move(fields);
  return t;
}

TypePtr makeSlice(std::string name, TypePtr elem) {
  auto t = std::make_shared<Type>();
  t->kind = Kind::Slice;
  t->name = std::move(name);
  t->elem = std::move(elem);
  return t;
}

TypePtr makeArray(std::string name, TypePtr elem, uint64_t length) {
  auto t = std::make_shared<Type>();
  t->kind = Kind::Array;
  t->name = std::move(name);
  t->elem = std::move(elem);
  t->length = length;
  return t;
}

// Key and element have the same C++ type, so swapped arguments would compile and describe the
// wrong map.
TypePtr makeMap(std::string name, TypePtr key, TypePtr elem) {
  auto t = std::make_shared<Type>();
  t->kind = Kind::Map;
  t->name = std::move(name);
  t->key = std::move(key);
  t->elem = std::move(elem);
  return t;
}

}  // namespace korvane::gob
