/*
 * Turns gob bytes into Value trees. decodeStream cuts the stream up with splitMessages and hands
 * the payloads to one Decoder. A message with a negative id goes to recordDefinition, which fills
 * types_; any other goes to decodeValue, which recurses through decodeStruct and decodeInterface.
 * One Reader is passed by reference all the way down and carries any failure, so the loops test
 * failed() and decodeMessage turns it into an Error at the end. types_ lasts as long as the
 * decoder, while nodes_ and valueBytes_ start again with each value message.
 */
#include "gob/decoder.h"

#include <algorithm>
#include <cstdint>

#include "gob/type.h"
#include "gob/wire.h"

namespace korvane::gob {

namespace {

// Fields of the definition records (wireType and its parts), by field number.
enum WireField : uint64_t {
  kArrayT = 0,
  kSliceT,
  kStructT,
  kMapT,
  kGobEncoderT,
  kBinaryMarshalerT,
  kTextMarshalerT
};

std::string idText(int64_t id) {
  return std::to_string(id);
}

// Type ids are 32-bit on the sending side. A definition carries its id negated; one beyond that range
// is refused before it is negated back, so the smallest 64-bit value is never negated.
constexpr int64_t kMaxTypeId = INT32_MAX;
bool definedIdInRange(int64_t negated) {
  // Both callers test this before negating: -2147483647 passes and -2147483648 is refused.
  return negated >= -kMaxTypeId;
}
std::string outOfRange(int64_t negated) {
  return "gob: type id out of range in a definition (" + idText(negated) + ")";
}

// A count from the wire reserves at most this many entries up front; beyond it the vector grows with
// what actually arrives, so a large claim followed by little data costs little.
constexpr size_t kMaxReserve = 256;
size_t reservation(uint64_t count) {
  return static_cast<size_t>(std::min<uint64_t>(count, kMaxReserve));
}

// A name from a definition, refused when longer than the limit (decoded values repeat field names).
std::string readName(Reader& r, const DecoderLimits& limits) {
  std::string name = r.readBytes();
  if (name.size() > limits.maxNameBytes) {
    r.fail("gob: name of " + std::to_string(name.size()) + " bytes in a type definition (at most " +
           std::to_string(limits.maxNameBytes) + ")");
  }
  // The name is returned even after a failure; the callers' loops stop on failed(), and
  // recordDefinition then drops the half-built type.
  return name;
}

// CommonType { Name string; Id int }.
void readCommonType(Reader& r, WireType& out, const DecoderLimits& limits) {
  // Records travel as field deltas: each one is added to the last field number, starting from -1,
  // and 0 ends the record. Deltas 1, 1, 0 give fields 0 and 1; deltas 2, 0 give field 1 alone, so
  // out.name stays empty for a type sent without a name.
  int64_t field = -1;
  while (!r.failed()) {
    const uint64_t delta = r.readUint();
    if (delta == 0) break;
    // Compared before the addition, so a huge delta can neither overflow field nor move it past 1.
    // Once field is 1 the allowance is 0 and only the closing 0 gets through.
    if (delta > static_cast<uint64_t>(1 - field))
      return r.fail("gob: malformed type definition (common part)");
    field += static_cast<int64_t>(delta);
    if (field == 0) {
      out.name = readName(r, limits);
    } else {
      r.readInt();  // the id repeats the message's; the message's counts
    }
  }
}

// The kind records: field 0 is always the CommonType; the others are type ids or the array length,
// except structType's field list.
void readKindRecord(Reader& r, WireType& out, uint64_t kindField, const DecoderLimits& limits) {
  // The highest field number each kind may use. For a slice it is 1, so the first delta can be 1
  // or 2 at most; the kinds marshalled by the sender have only field 0, and the switch below is
  // never reached for them.
  const int64_t last = kindField == kArrayT    ? 2
                       : kindField == kMapT    ? 2
                       : kindField == kSliceT  ? 1
                       : kindField == kStructT ? 1
                                               : 0;
  int64_t field = -1;
  while (!r.failed()) {
    const uint64_t delta = r.readUint();
    if (delta == 0) break;
    if (delta > static_cast<uint64_t>(last - field)) return r.fail("gob: malformed type definition");
    field += static_cast<int64_t>(delta);
    if (field == 0) {
      readCommonType(r, out, limits);
      continue;
    }
    switch (kindField) {
      case kArrayT:
        if (field == 1) {
          out.elem = r.readInt();
        } else {
          const int64_t length = r.readInt();
          if (length < 0) return r.fail("gob: negative array length in type definition");
          out.length = static_cast<uint64_t>(length);
        }
        break;
      case kSliceT:
        out.elem = r.readInt();
        break;
      case kMapT:
        if (field == 1) {
          out.key = r.readInt();
        } else {
          out.elem = r.readInt();
        }
        break;
      case kStructT: {
        const uint64_t count = r.readUint();
        // Each entry takes at least the byte of its closing 0, so an honest count cannot exceed
        // the bytes left. Together with maxFields this bounds the reserve below.
        if (count > r.remaining()) return r.fail("gob: field count exceeds the definition's size");
        if (count > limits.maxFields) return r.fail("gob: struct definition with too many fields");
        out.fields.reserve(static_cast<size_t>(count));
        for (uint64_t i = 0; i < count && !r.failed(); ++i) {
          std::pair<std::string, int64_t> entry;
          // Each entry is a small record of its own with fields 0 (name) and 1 (type id), so its
          // deltas start again from -1. A part that was not sent leaves an empty name or id 0.
          int64_t inner = -1;
          while (!r.failed()) {
            const uint64_t d = r.readUint();
            if (d == 0) break;
            if (d > static_cast<uint64_t>(1 - inner)) return r.fail("gob: malformed field definition");
            inner += static_cast<int64_t>(d);
            if (inner == 0) {
              entry.first = readName(r, limits);
            } else {
              entry.second = r.readInt();
            }
          }
          out.fields.push_back(std::move(entry));
        }
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace

// Reads one definition record and stores it under its positive id. The type is built in a local
// and enters types_ only after the whole record has been read and checked, so a failure leaves
// types_ as it was. Ids the record refers to are not looked up here, since their definitions may
// come later.
MaybeError Decoder::recordDefinition(int64_t id, Reader& r) {
  if (id < kFirstUserId) return Error("gob: type definition for reserved id " + idText(id));
  if (types_.contains(id)) return Error("gob: duplicate type received (id " + idText(id) + ")");
  if (types_.size() >= limits_.maxTypes) return Error("gob: too many type definitions");
  WireType type;
  int kinds = 0;
  int64_t field = -1;
  while (!r.failed()) {
    const uint64_t delta = r.readUint();
    if (delta == 0) break;
    // The field number of this outer record is the kind itself: a first delta of 3 moves field
    // from -1 to 2, which is kStructT. Anything past kTextMarshalerT is refused.
    if (delta > static_cast<uint64_t>(kTextMarshalerT - field)) {
      r.fail("gob: malformed type definition (unknown kind)");
      break;
    }
    field += static_cast<int64_t>(delta);
    ++kinds;
    const auto kindField = static_cast<uint64_t>(field);
    switch (kindField) {
      case kArrayT:
        type.kind = Kind::Array;
        break;
      case kSliceT:
        type.kind = Kind::Slice;
        break;
      case kStructT:
        type.kind = Kind::Struct;
        break;
      case kMapT:
        type.kind = Kind::Map;
        break;
      default:
        type.kind = Kind::Opaque;
        break;
    }
    readKindRecord(r, type, kindField, limits_);
  }
  if (r.failed()) return Error(r.error());
  // The record could name several kinds, or none if it starts with 0. Either would leave type.kind
  // not matching what was read, so exactly one is required.
  if (kinds != 1)
    return Error("gob: type definition for id " + idText(id) + " names " + std::to_string(kinds) + " kinds");
  // An unordered_map keeps its elements in place when it grows. The recursion depends on that:
  // decodeStruct and decodeValue hold a WireType while an interface value nested inside may add
  // definitions here.
  types_.emplace(id, std::move(type));
  return std::nullopt;
}

std::string Decoder::tooManyValues() const {
  return "gob: message holds more than " + std::to_string(limits_.maxNodes) + " values";
}

const WireType* Decoder::lookup(int64_t id, Reader& r) {
  auto it = types_.find(id);
  if (it == types_.end()) {
    // The failure is set on the reader as well as shown by the null result, so callers further up
    // stop too.
    r.fail("gob: unknown type id " + idText(id) + " or corrupted data");
    return nullptr;
  }
  return &it->second;
}

// Reads the fields that were sent; the sender may leave some out, and those get no entry. names
// and items therefore run in parallel but can be shorter than type.fields, and a position in them
// is not a field number.
Value Decoder::decodeStruct(const WireType& type, Reader& r, size_t depth) {
  Value out;
  out.kind = Kind::Struct;
  const auto fieldCount = static_cast<int64_t>(type.fields.size());
  int64_t field = -1;
  while (!r.failed()) {
    const uint64_t delta = r.readUint();
    if (delta == 0) break;
    // With three fields and field at 0, the largest delta allowed is 2. A struct without fields
    // allows 0 only, so the index below stays in range.
    if (delta > static_cast<uint64_t>(fieldCount - 1 - field)) {
      r.fail("gob: field number out of range in struct " +
             (type.name.empty() ? std::string("(unnamed)") : type.name));
      break;
    }
    field += static_cast<int64_t>(delta);
    const auto& [name, id] = type.fields[static_cast<size_t>(field)];
    Value value = decodeValue(id, r, depth + 1);
    out.names.push_back(name);
    out.items.push_back(std::move(value));
  }
  return out;
}

// Reads the concrete type's name, any definitions, the type id, a byte count and then the value.
// The result keeps the name in text and the value as its single item; a nil interface has neither.
Value Decoder::decodeInterface(Reader& r, size_t depth) {
  Value out;
  out.kind = Kind::Interface;
  out.text = r.readBytes();
  if (out.text.empty() || r.failed()) return out;  // nil
  // Definitions the concrete value needs may come first, inside the value.
  int64_t id = 0;
  while (!r.failed()) {
    id = r.readInt();
    if (id >= 0) break;
    if (!definedIdInRange(id)) {
      r.fail(outOfRange(id));
      return out;
    }
    // The negated id is in range here, so the negation cannot overflow. A definition recorded here
    // stays in types_ for later messages too.
    if (auto err = recordDefinition(-id, r)) {
      r.fail(err->text());
      return out;
    }
    if (r.remaining() > 0) {
      r.readUint();  // the length of the message that continues the value
    } else {
      // The definition ended the message: the value goes on in the next one.
      std::optional<std::span<const uint8_t>> next;
      if (more_ && *more_) next = (*more_)();
      if (!next) {
        r.fail("gob: stream ended inside an interface value");
        return out;
      }
      // Counted across messages because a value could otherwise be continued without end, each
      // message being within the limit on its own.
      valueBytes_ += next->size();
      if (valueBytes_ > limits_.maxMessageBytes) {
        r.fail("gob: value spread over more than " + std::to_string(limits_.maxMessageBytes) +
               " bytes of messages");
        return out;
      }
      // Replaces the reader for all callers up the recursion, as they share it by reference. The
      // structs and lists around this value then read their remaining fields and elements from the
      // new message.
      r = Reader(*next);
    }
  }
  r.readUint();  // the byte count of the value; the value is read in place, as the reference does
  const WireType* type = id >= kFirstUserId ? lookup(id, r) : nullptr;
  if (r.failed()) return out;
  // Built-in ids have no WireType, so a null type here means a built-in one. Like every value that
  // is not a struct, it is preceded by a zero delta.
  if (!type || type->kind != Kind::Struct) {
    if (r.readUint() != 0 && !r.failed()) r.fail("gob: corrupted data: non-zero delta for a single value");
  }
  out.items.push_back(decodeValue(id, r, depth + 1));
  return out;
}

// Decodes one value of the given type id and recurses for the parts of composite ones. All values
// pass through here, so this is the place where depth and the node total are enforced. On failure
// the Value returned is incomplete and the reader's state is what counts.
Value Decoder::decodeValue(int64_t id, Reader& r, size_t depth) {
  Value out;
  if (r.failed()) return out;
  // The outermost value has depth 0, so a maxDepth of 100 admits depth 100 and refuses 101.
  if (depth > limits_.maxDepth) {
    r.fail("gob: value nested deeper than " + std::to_string(limits_.maxDepth) + " levels");
    return out;
  }
  if (nodes_ >= limits_.maxNodes) {
    r.fail(tooManyValues());
    return out;
  }
  ++nodes_;
  switch (id) {
    case kBoolId:
      return Value::ofBool(r.readUint() != 0);
    case kIntId:
      return Value::ofInt(r.readInt());
    case kUintId:
      return Value::ofUint(r.readUint());
    case kFloatId:
      return Value::ofFloat(r.readFloat());
    case kComplexId:
      out.kind = Kind::Complex;
      out.real = r.readFloat();
      out.imaginary = r.readFloat();
      return out;
    case kBytesId:
      return Value::ofBytes(r.readBytes());
    case kStringId:
      return Value::ofString(r.readBytes());
    case kInterfaceId:
      return decodeInterface(r, depth);
    default:
      break;
  }
  const WireType* type = lookup(id, r);
  if (!type) return out;
  switch (type->kind) {
    case Kind::Struct:
      return decodeStruct(*type, r, depth);
    case Kind::Slice:
    case Kind::Array: {
      out.kind = type->kind;
      const uint64_t count = r.readUint();
      // Every element takes at least one byte.
      if (count > r.remaining()) {
        r.fail("gob: element count " + std::to_string(count) + " exceeds the bytes left");
        return out;
      }
      // The count is sent even for arrays, whose length the definition already fixes, so the two
      // must agree.
      if (type->kind == Kind::Array && count != type->length) {
        r.fail("gob: array of length " + std::to_string(type->length) + " received " + std::to_string(count) +
               " elements");
        return out;
      }
      // nodes_ never passes maxNodes, because it is raised only after the test above, so this
      // subtraction cannot wrap. Refusing here avoids decoding a long list that is bound to fail.
      if (count > limits_.maxNodes - nodes_) {
        r.fail(tooManyValues());
        return out;
      }
      out.items.reserve(reservation(count));
      for (uint64_t i = 0; i < count && !r.failed(); ++i)
        out.items.push_back(decodeValue(type->elem, r, depth + 1));
      return out;
    }
    case Kind::Map: {
      out.kind = Kind::Map;
      const uint64_t count = r.readUint();
      // An entry is a key and a value of at least one byte each. Halving the bytes left, instead
      // of doubling count, keeps a huge count from overflowing; after both tests count * 2 is
      // small. Keys and values then alternate in items.
      if (count > r.remaining() / 2) {
        r.fail("gob: map entry count " + std::to_string(count) + " exceeds the bytes left");
        return out;
      }
      if (count > (limits_.maxNodes - nodes_) / 2) {
        r.fail(tooManyValues());
        return out;
      }
      out.items.reserve(reservation(count * 2));
      for (uint64_t i = 0; i < count && !r.failed(); ++i) {
        out.items.push_back(decodeValue(type->key, r, depth + 1));
        out.items.push_back(decodeValue(type->elem, r, depth + 1));
      }
      return out;
    }
    default:  // marshalled by the sender itself: a byte string we keep as it is
      out.kind = Kind::Opaque;
      out.text = r.readBytes();
      return out;
  }
}

Result<std::optional<Value>> Decoder::decodeMessage(std::span<const uint8_t> payload,
                                                    const MoreMessages& more) {
  Result<std::optional<Value>> result;
  // Only the address is kept, good for the length of this call; each call sets it again before
  // decoding.
  more_ = &more;
  if (payload.size() > limits_.maxMessageBytes) {
    result.err = Error("gob: message of " + std::to_string(payload.size()) + " bytes exceeds the limit of " +
                       std::to_string(limits_.maxMessageBytes));
    return result;
  }
  Reader r(payload);
  const int64_t id = r.readInt();
  if (r.failed()) {
    result.err = Error("gob: empty message");
    return result;
  }
  if (id < 0) {
    if (!definedIdInRange(id)) {
      result.err = Error(outOfRange(id));
    } else if (auto err = recordDefinition(-id, r)) {
      result.err = std::move(err);
    } else if (r.remaining() != 0) {
      // A definition must fill its message here, unlike one inside an interface value, where the
      // value follows it.
      result.err = Error("gob: extra data after the type definition for id " + idText(-id));
    }
    return result;
  }
  // The node budget and the byte total belong to one value, so they start again here. The first
  // message counts towards the total, and decodeInterface adds those that continue it.
  nodes_ = 0;
  valueBytes_ = payload.size();
  Value value;
  const WireType* type = id >= kFirstUserId ? lookup(id, r) : nullptr;
  // A struct starts directly with its field deltas, while a non-struct has one zero delta in
  // front: an int message is its id, 0, and the number.
  if (type && type->kind == Kind::Struct) {
    value = decodeValue(id, r, 0);
  } else if (!r.failed()) {
    // A single value that is not a struct: a zero delta, then the value.
    if (r.readUint() != 0 && !r.failed()) r.fail("gob: corrupted data: non-zero delta for a single value");
    value = decodeValue(id, r, 0);
  }
  if (r.failed()) {
    result.err = Error(r.error());
  } else if (r.remaining() != 0) {
    result.err = Error("gob: " + std::to_string(r.remaining()) +
                       " unexpected bytes after a value of type id " + idText(id));
  } else {
    result.value = std::move(value);
  }
  return result;
}

// The spans point into stream and copy nothing, so its bytes must outlive the result. The first
// bad length ends the split, and payloads found before it stay in value beside the error.
Result<std::vector<std::span<const uint8_t>>> splitMessages(std::span<const uint8_t> stream) {
  Result<std::vector<std::span<const uint8_t>>> result;
  Reader r(stream);
  while (r.remaining() > 0) {
    const uint64_t length = r.readUint();
    if (!r.failed() && length > kMaxMessageSize) {
      result.err = Error("gob: message length " + std::to_string(length) + " exceeds the limit");
      return result;
    }
    if (!r.failed() && length == 0) r.fail("gob: empty message");
    auto payload = r.take(length);
    if (r.failed()) {
      result.err = Error(r.error());
      return result;
    }
    result.value.push_back(payload);
  }
  return result;
}

Result<std::vector<Value>> decodeStream(std::span<const uint8_t> stream, DecoderLimits limits) {
  Result<std::vector<Value>> result;
  auto messages = splitMessages(stream);
  if (!messages.ok()) {
    result.err = messages.err;
    return result;
  }
  Decoder decoder(limits);
  size_t next = 0;
  // Shares next with the loop below: a message taken here to continue a value is not decoded a
  // second time as a message of its own.
  const MoreMessages more = [&]() -> std::optional<std::span<const uint8_t>> {
    if (next >= messages.value.size()) return std::nullopt;
    return messages.value[next++];
  };
  while (next < messages.value.size()) {
    auto decoded = decoder.decodeMessage(messages.value[next++], more);
    if (!decoded.ok()) {
      result.err = decoded.err;
      return result;
    }
    // A definition gives no value and adds nothing. Values decoded before a failure stay in the
    // result along with the error.
    if (decoded.value) result.value.push_back(std::move(*decoded.value));
  }
  return result;
}

}  // namespace korvane::gob
