#pragma once
// The receiving half of one gob stream. Reads untrusted bytes: definitions are recorded as they come
// (in any order, referring to ids defined later), values are decoded into a Value tree driven by the
// sender's definitions, resolved only when a value needs them. Every length and count is checked
// against the bytes left and the limits below before anything is allocated for it, and anything
// malformed gives an error text starting with "gob: ".
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "errors/error.h"
#include "gob/value.h"

namespace korvane::gob {

// Sized for what a host reply holds (a few hundred kilobytes at most, a few dozen definitions of
// structs with a few dozen fields): a hostile stream is refused quickly and decodes into at most a few
// tens of megabytes, whatever it claims.
struct DecoderLimits {
  size_t maxDepth = 100;              // nesting of values inside one message
  size_t maxTypes = 256;              // definitions kept per stream
  size_t maxFields = 256;             // fields of one struct definition
  size_t maxNameBytes = 128;          // a type's or a field's name in a definition
  size_t maxNodes = 1u << 17;         // values in one message (each element, field, key counts)
  size_t maxMessageBytes = 1u << 20;  // one message, or one value with the messages that continue it
};

// A definition as received: the kind and the ids it refers to.
struct WireType {
  Kind kind = Kind::Struct;
  std::string name;
  std::vector<std::pair<std::string, int64_t>> fields;  // Struct: name and type id, in order
  int64_t elem = 0;                                     // Slice, Array, Map
  int64_t key = 0;                                      // Map
  uint64_t length = 0;                                  // Array
};

// Gives the payload of the stream's next message, or none at the end of the stream or on failure.
// The bytes must stay valid until the value being decoded is complete.
using MoreMessages = std::function<std::optional<std::span<const uint8_t>>()>;

class Decoder {
 public:
  explicit Decoder(DecoderLimits limits = {}) : limits_(limits) {}

  // Decodes one message payload (without its length prefix). A definition is recorded and gives no
  // value; a value message gives the value. The reference encoder ends a message in the middle of a
  // value when an interface value's concrete type is defined there; the rest of the value then
  // comes from `more`.
  Result<std::optional<Value>> decodeMessage(std::span<const uint8_t> payload, const MoreMessages& more = {});

  const std::unordered_map<int64_t, WireType>& types() const { return types_; }
  const DecoderLimits& limits() const { return limits_; }

 private:
  MaybeError recordDefinition(int64_t id, class Reader& reader);
  Value decodeValue(int64_t id, Reader& reader, size_t depth);
  Value decodeStruct(const WireType& type, Reader& reader, size_t depth);
  Value decodeInterface(Reader& reader, size_t depth);
  const WireType* lookup(int64_t id, Reader& reader);
  std::string tooManyValues() const;

  DecoderLimits limits_;
  std::unordered_map<int64_t, WireType> types_;
  size_t nodes_ = 0;
  size_t valueBytes_ = 0;  // of the message being decoded and the ones that continued it
  const MoreMessages* more_ = nullptr;
};

// Splits a whole stream of messages into their payloads; fails on a bad or truncated length prefix.
Result<std::vector<std::span<const uint8_t>>> splitMessages(std::span<const uint8_t> stream);

// Decodes every value of a whole stream with one decoder (definitions carry over between values).
Result<std::vector<Value>> decodeStream(std::span<const uint8_t> stream, DecoderLimits limits = {});

}  // namespace korvane::gob
