#pragma once
// The gob stream's primitive encodings: variable-length unsigned and signed integers, floats, byte
// strings and message length prefixes, and a reader that checks every read against what is left.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "errors/error.h"

namespace korvane::gob {

// Largest message this codec reads or writes; a length prefix above it is refused.
inline constexpr uint64_t kMaxMessageSize = uint64_t{64} << 20;

void appendUint(std::string& out, uint64_t value);
void appendInt(std::string& out, int64_t value);
// Float bits byte-reversed, sent as an unsigned integer, as the reference encoder does.
void appendFloat(std::string& out, double value);
// Length, then the bytes.
void appendBytes(std::string& out, std::string_view bytes);
// Length prefix, then the payload: one complete message.
void appendMessage(std::string& out, std::string_view payload);

// Reads primitives from a span. Every read checks the bytes left; the first failure sticks (later
// reads return zero values) and error() names it.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> data) : data_(data) {}
  explicit Reader(std::string_view data)
      : data_(reinterpret_cast<const uint8_t*>(data.data()), data.size()) {}

  uint64_t readUint();
  int64_t readInt();
  double readFloat();
  // A length-prefixed byte string; the length is checked against the bytes left.
  std::string readBytes();
  // The next n raw bytes as a sub-span (empty and failed when fewer are left).
  std::span<const uint8_t> take(uint64_t n);

  size_t remaining() const { return data_.size() - pos_; }
  size_t position() const { return pos_; }
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  // Records a failure found by the caller (for example a count that cannot fit); keeps the first.
  void fail(std::string text);

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  bool failed_ = false;
  std::string error_;
};

}  // namespace korvane::gob
