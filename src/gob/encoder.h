#pragma once
// The sending half of one gob stream. Types get ids from 65 in the order the reference encoder gives
// them (a struct before its fields, a slice, array or map after its element and key) and each
// definition is sent once, before the first value that needs it, outer type first. Struct fields
// that are zero are left out, nested structs always sent, map entries sorted by key: the same bytes
// the reference encoder writes for the same values.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "errors/error.h"
#include "gob/type.h"
#include "gob/value.h"

namespace korvane::gob {

class Encoder {
 public:
  // Appends to `out` the definition messages this stream still lacks, then the value's message.
  // Fails, appending nothing, when the value does not fit the type (a programming error).
  MaybeError encode(const TypePtr& type, const Value& value, std::string& out);

 private:
  void assignIds(const TypePtr& type);
  void sendDefinitions(const TypePtr& type, std::string& out);
  std::string definition(const Type& type) const;
  int64_t idOf(const Type& type) const;

  std::unordered_map<const Type*, int64_t> ids_;
  std::unordered_set<const Type*> sent_;
  std::vector<TypePtr> keepAlive_;
  int64_t nextId_ = 65;
};

}  // namespace korvane::gob
