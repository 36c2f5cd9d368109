/*
 * Checks the integer, float and byte-string encoding of gob/wire.h against fixed bytes and by
 * reading back what was written. The append functions add to a string, and a Reader over that
 * string takes the values out in the same order. The last test feeds the Reader bad input and
 * expects a recorded error that later reads do not clear.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "gob/wire.h"

namespace korvane::gob {
namespace {

std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // Unsigned, because a negative char shifted right would index before the start of digits.
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

TEST(GobWire, IntegersUseTheReferenceEncoding) {
  struct Case {
    int64_t value;
    bool isSigned;
    const char* bytes;
  };
  // Values below 128 take one byte. Larger ones start with the negated byte count: ff for one, fe
  // for two, fd for three. Signed values are first mapped to 2n, or to -2n - 1 when negative, so
  // 65 becomes 130, sent as ff 82, and -65 becomes 129, sent as ff 81.
  const Case cases[] = {
      {0, false, "00"},
      {127, false, "7f"},
      {128, false, "ff 80"},
      {256, false, "fe 01 00"},
      {1452, false, "fe 05 ac"},
      {0, true, "00"},
      {1, true, "02"},
      {-1, true, "01"},
      {65, true, "ff 82"},
      {-65, true, "ff 81"},
      {66, true, "ff 84"},
      {1000, true, "fe 07 d0"},
      {102400, true, "fd 03 20 00"},
  };
  for (const auto& c : cases) {
    std::string out;
    if (c.isSigned) {
      appendInt(out, c.value);
    } else {
      appendUint(out, static_cast<uint64_t>(c.value));
    }
    EXPECT_EQ(hex(out), c.bytes) << c.value;
    Reader r(out);
    if (c.isSigned) {
      EXPECT_EQ(r.readInt(), c.value);
    } else {
      EXPECT_EQ(r.readUint(), static_cast<uint64_t>(c.value));
    }
    EXPECT_FALSE(r.failed());
    // Nothing may be left over: the reader has to consume exactly the bytes that were written.
    EXPECT_EQ(r.remaining(), 0u);
  }
}

TEST(GobWire, ExtremesAndFloatsRoundTrip) {
  std::string out;
  appendUint(out, std::numeric_limits<uint64_t>::max());
  appendInt(out, std::numeric_limits<int64_t>::min());
  appendInt(out, std::numeric_limits<int64_t>::max());
  appendFloat(out, 17.0);
  appendFloat(out, -0.5);
  Reader r(out);
  EXPECT_EQ(r.readUint(), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(r.readInt(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(r.readInt(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(r.readFloat(), 17.0);
  EXPECT_EQ(r.readFloat(), -0.5);
  EXPECT_FALSE(r.failed());

  std::string seventeen;
  appendFloat(seventeen, 17.0);
  // The double 17.0 is 0x4031000000000000. Its bytes are reversed before it is sent as an integer,
  // so the zeros become leading ones and drop out, leaving 31 40.
  EXPECT_EQ(hex(seventeen), "fe 31 40");
}

TEST(GobWire, ReaderRefusesShortAndMalformedInput) {
  const struct {
    std::string bytes;
    const char* error;
  } cases[] = {
      {"", "unexpected end"},
      {"\xfe\x01", "unexpected end"},     // two bytes announced, one present
      {"\xf7\x01", "malformed integer"},  // nine bytes is more than an integer holds
      {"\x05"
       "abc",
       "exceeds the 3 bytes left"},
  };
  for (const auto& c : cases) {
    Reader r(c.bytes);
    // Size picks the read: only the byte-string case is four bytes long. A new integer case of
    // that length would wrongly go to readBytes.
    if (c.bytes.size() == 4) {
      r.readBytes();
    } else {
      r.readUint();
    }
    EXPECT_TRUE(r.failed());
    EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
    // A failure sticks: later reads give zero and keep the first text.
    EXPECT_EQ(r.readUint(), 0u);
  }
}

}  // namespace
}  // namespace korvane::gob
