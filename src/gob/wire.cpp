/*
 * Turns integers, floats and byte strings into gob's compact form and back. The unsigned integer
 * is the base: signed integers, floats and lengths are first mapped to one. On the reading side a
 * sticky failure flag lets a caller run several reads and check once at the end.
 */
#include "gob/wire.h"

#include <bit>
#include <cstring>

namespace korvane::gob {

// Values below 128 take one byte. 300 is 0x012C, so n is 2 and the output is FE 01 2C.
void appendUint(std::string& out, uint64_t value) {
  if (value < 0x80) {
    out.push_back(static_cast<char>(value));
    return;
  }
  unsigned char bytes[8];
  int n = 0;
  for (uint64_t v = value; v != 0; v >>= 8) ++n;
  for (int i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * (n - 1 - i)));
  // The first byte holds minus the count of bytes that follow.
  out.push_back(static_cast<char>(256 - n));
  out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
}

void appendInt(std::string& out, int64_t value) {
  // The lowest bit carries the sign, which keeps small negatives short: 3 becomes 6, and -3
  // becomes 5.
  const uint64_t u = value < 0 ? (~static_cast<uint64_t>(value) << 1) | 1 : static_cast<uint64_t>(value) << 1;
  appendUint(out, u);
}

void appendFloat(std::string& out, double value) {
  // Reversal moves the often zero low mantissa bytes to the top, where appendUint drops them: 1.0
  // is sent as FE F0 3F.
  appendUint(out, __builtin_bswap64(std::bit_cast<uint64_t>(value)));
}

void appendBytes(std::string& out, std::string_view bytes) {
  appendUint(out, bytes.size());
  out.append(bytes);
}

void appendMessage(std::string& out, std::string_view payload) {
  appendBytes(out, payload);
}

void Reader::fail(std::string text) {
  if (!failed_) {
    failed_ = true;
    error_ = std::move(text);
  }
}

uint64_t Reader::readUint() {
  if (failed_) return 0;
  if (pos_ >= data_.size()) {
    fail("gob: unexpected end of data reading an integer");
    return 0;
  }
  const uint8_t first = data_[pos_++];
  if (first < 0x80) return first;
  // A first byte of FE means two bytes follow; those from 80 to F7 would mean more than eight and
  // are refused.
  const size_t n = 256 - first;
  if (n > 8) {
    fail("gob: malformed integer (length byte " + std::to_string(first) + ")");
    return 0;
  }
  if (remaining() < n) {
    fail("gob: unexpected end of data reading an integer");
    return 0;
  }
  uint64_t value = 0;
  for (size_t i = 0; i < n; ++i) value = (value << 8) | data_[pos_ + i];
  pos_ += n;
  return value;
}

int64_t Reader::readInt() {
  const uint64_t u = readUint();
  // Undoes appendInt: 5 has its low bit set, so ~(5 >> 1) gives -3.
  return (u & 1) ? static_cast<int64_t>(~(u >> 1)) : static_cast<int64_t>(u >> 1);
}

double Reader::readFloat() {
  return std::bit_cast<double>(__builtin_bswap64(readUint()));
}

std::span<const uint8_t> Reader::take(uint64_t n) {
  if (failed_) return {};
  // Compared in 64 bits, before the narrowing to size_t below.
  if (n > remaining()) {
    fail("gob: length " + std::to_string(n) + " exceeds the " + std::to_string(remaining()) +
         " bytes left in the message");
    return {};
  }
  auto part = data_.subspan(pos_, static_cast<size_t>(n));
  pos_ += static_cast<size_t>(n);
  return part;
}

std::string Reader::readBytes() {
  const uint64_t n = readUint();
  // After a failed length read n is 0 and take() returns an empty span, so the result is an empty
  // string.
  auto part = take(n);
  return std::string(reinterpret_cast<const char*>(part.data()), part.size());
}

}  // namespace korvane::gob
